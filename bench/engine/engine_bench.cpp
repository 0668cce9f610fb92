// The local engine against its floors, on the tiny model with the build's llama-server:
// - spawn to healthy: `spawn_sidecar` beside starting the same binary directly and polling
//   /health every 5 ms with libcurl (the server's own start time).

#include <cstdlib>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "engine/sidecar.hpp"
#include "engine/sidecar_program.hpp"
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
        app->services().manage(std::make_shared<engine::SidecarProgram>(engine::SidecarProgram{testing::llama_server_binary()}));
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
        args.insert(args.end(), {"--host", "127.0.0.1", "--port", std::to_string(*port)});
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

} // namespace

BENCHMARK_MAIN();
