// The local engine against its floors, on the tiny model with the build's llama-server:
// - spawn to healthy: `spawn_sidecar` beside starting the same binary directly and polling
//   /health every 5 ms with libcurl (the server's own start time);
// - embedding 1,000 short texts: the embedding engine beside posting the same batches of 32 to the
//   same server directly;
// - a stopped answer: a long completion of the tiny model as a chat model, stopped after its first
//   tokens; the time from the Stop until the call has returned (its transfer ended), and until the
//   server is idle again (it noticed the closed connection; read every 1.2 s). The floor of the
//   first is well under a second.
// The server runs on one thread, as in the tests: on a machine busy with other work, one spinning
// thread per core measures the machine's load rather than the engine.

#include <cstdlib>
#include <memory>
#include <stop_token>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "engine/embedding_server.hpp"
#include "engine/sidecar.hpp"
#include "engine/sidecar_program.hpp"
#include "platform/child_process.hpp"
#include "runtime/main_loop.hpp"
#include "shell/app.hpp"
#include "support/tiny_model.hpp"

namespace {

using namespace ostrel;

struct BenchHome {
    BenchHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        folder = pattern;
        app = std::make_unique<App>(std::make_unique<QueueMainLoop>(), AppPaths{folder, folder, ""},
                                    std::vector<std::string>{}, folder);
        app->services().manage(std::make_shared<engine::SidecarProgram>(engine::SidecarProgram{testing::llama_server_binary(), {"--threads", "1"}}));
        model = testing::install_tiny_model(folder / "models", {.id = "tiny-embed"});
    }
    ~BenchHome()
    {
        app.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
    std::unique_ptr<App> app;
    std::filesystem::path model;
};

BenchHome& home()
{
    static BenchHome instance;
    return instance;
}

std::vector<std::string> server_args()
{
    return {"-m", home().model.string(), "--embeddings", "--pooling", "mean", "-c", "8192", "--device", "none",
            "--batch-size", "8192", "--ubatch-size", "8192", "--parallel", "1", "--cache-ram", "0"};
}

void BM_SpawnSidecarToHealthy(benchmark::State& state)
{
    for (auto _ : state) {
        auto sidecar = engine::spawn_sidecar(*home().app, "embed-engine", server_args(), std::nullopt);
        if (!sidecar) {
            state.SkipWithError(sidecar.error().message.c_str());
            return;
        }
        state.PauseTiming();
        engine::kill_sidecar(std::move(*sidecar), "embed-engine");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SpawnSidecarToHealthy)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DirectStartToHealthy(benchmark::State& state)
{
    for (auto _ : state) {
        auto port = engine::pick_free_port();
        auto args = server_args();
        args.insert(args.begin(), testing::llama_server_binary().string());
        args.insert(args.end(), {"--host", "127.0.0.1", "--port", std::to_string(*port), "--threads", "1"});
        pid_t pid = fork();
        if (pid == 0) {
            std::vector<char*> argv;
            for (auto& arg : args)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            int null_fd = open("/dev/null", O_WRONLY);
            dup2(null_fd, 1);
            dup2(null_fd, 2);
            execv(argv[0], argv.data());
            _exit(127);
        }
        engine::HttpRequest probe;
        probe.url = "http://127.0.0.1:" + std::to_string(*port) + "/health";
        probe.timeout = std::chrono::seconds(2);
        for (int attempt = 0; attempt < 6000; ++attempt) {
            auto reply = engine::send_http(probe);
            if (reply && reply->status == 200)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        state.PauseTiming();
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DirectStartToHealthy)->Unit(benchmark::kMillisecond)->Iterations(5);

std::vector<std::string> short_texts()
{
    std::vector<std::string> texts;
    for (int i = 0; i < 1000; ++i)
        texts.push_back("short note " + std::to_string(i) + " on the river and the hills");
    return texts;
}

std::shared_ptr<engine::EmbeddingEngineHandle> embedding_engine()
{
    // Held by the App alone, so that it ends with the App.
    if (auto registered = home().app->services().try_get<engine::EmbeddingEngineHandle>())
        return registered;
    auto created = std::make_shared<engine::EmbeddingEngineHandle>(*home().app);
    home().app->services().manage(created);
    return created;
}

void BM_EmbedThroughEngine(benchmark::State& state)
{
    auto engine = embedding_engine();
    auto provider = engine::local_embedder_for_model(*home().app, "tiny-embed");
    auto texts = short_texts();
    if (!provider || !(*provider)->embed_texts({"warm up"})) {
        state.SkipWithError("the embedding engine did not start");
        return;
    }
    for (auto _ : state) {
        auto vectors = (*provider)->embed_texts(texts);
        if (!vectors || vectors->size() != texts.size()) {
            state.SkipWithError("embedding failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(BM_EmbedThroughEngine)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EmbedDirectPost(benchmark::State& state)
{
    // The same server the engine started, addressed directly with the same batches.
    auto engine = embedding_engine();
    auto endpoint = engine->ensure_running("tiny-embed");
    if (!endpoint) {
        state.SkipWithError(endpoint.error().message.c_str());
        return;
    }
    auto texts = short_texts();
    for (auto _ : state) {
        for (std::size_t start = 0; start < texts.size(); start += engine::kEmbeddingBatchSize) {
            nlohmann::json body;
            body["model"] = "tiny-embed";
            body["input"] = std::vector<std::string>(texts.begin() + start,
                                                     texts.begin() + std::min(texts.size(), start + engine::kEmbeddingBatchSize));
            auto request = engine::sidecar_post(*endpoint, "/v1/embeddings");
            request.headers.push_back({"Content-Type", "application/json"});
            request.body = body.dump();
            auto reply = engine::send_http(request);
            if (!reply || reply->status != 200) {
                state.SkipWithError("posting failed");
                return;
            }
            benchmark::DoNotOptimize(nlohmann::json::parse(reply->body));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(BM_EmbedDirectPost)->Unit(benchmark::kMillisecond)->Iterations(3);

bool chat_server_writing(const engine::SidecarEndpoint& endpoint)
{
    auto reply = engine::send_http(engine::sidecar_get(endpoint, "/slots"));
    if (!reply || reply->status != 200)
        return false;
    const auto slots = nlohmann::json::parse(reply->body, nullptr, false);
    if (!slots.is_array())
        return false;
    for (const auto& slot : slots)
        if (slot.is_object() && slot.value("is_processing", false))
            return true;
    return false;
}

void BM_StopALongAnswer(benchmark::State& state)
{
    auto gguf = testing::install_tiny_model(home().folder / "models", {.id = "tiny-chat", .role = "chat"});
    auto sidecar = engine::spawn_sidecar(*home().app, "chat-engine",
                                         {"-m", gguf.string(), "-c", "8192", "--device", "none", "--jinja",
                                          "--no-webui", "--parallel", "1"},
                                         std::nullopt);
    if (!sidecar) {
        state.SkipWithError(sidecar.error().message.c_str());
        return;
    }
    const auto endpoint = engine::sidecar_endpoint(**sidecar);
    double idle_ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto request = engine::sidecar_post(endpoint, "/v1/chat/completions");
        request.headers.push_back({"Content-Type", "application/json"});
        request.body = R"({"messages":[{"role":"user","content":"Write a long story."}],"max_tokens":8000,"stream":false})";
        std::stop_source stop;
        std::thread call([&] { (void)engine::send_http(request, stop.get_token()); });
        while (!chat_server_writing(endpoint))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        state.ResumeTiming();
        const auto stopped = std::chrono::steady_clock::now();
        stop.request_stop();
        call.join();
        state.PauseTiming();
        // Asked seldom: the server looks at the closed connection only after a second in which no
        // other request woke it.
        do
            std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        while (chat_server_writing(endpoint));
        idle_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stopped).count();
        state.ResumeTiming();
    }
    state.counters["until_idle_ms"] = idle_ms / static_cast<double>(state.iterations());
    engine::kill_sidecar(std::move(*sidecar), "chat-engine");
}
BENCHMARK(BM_StopALongAnswer)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The App (and the embedding server it holds) ends before the process layer's statics do.
    home().app.reset();
    platform::kill_all_children();
    return 0;
}
