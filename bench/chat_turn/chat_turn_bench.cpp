// run_chat_turn on the cloud rules with a provider that answers at once: a document of 100 KB or
// 1 MB, a history of 200 messages, and ten iterations that each read the next page of the document
// with get_document_content before the tool-less final answer. Beside it SerialiseRequestsFloor,
// which only serialises the request bodies the same turn sends, once each: the least any turn must
// do. (The tool itself parses the whole document on every call; at 1 MB that is most of the time.)

#include <filesystem>
#include <map>
#include <mutex>

#include <benchmark/benchmark.h>

#include "chat_turn/chat_turn.hpp"
#include "filesystem/write_guard.hpp"
#include "prompts/prompt_registry.hpp"
#include "providers/cloud_request_body.hpp"
#include "runtime/cancel_registry.hpp"
#include "runtime/main_loop.hpp"
#include "shell/app.hpp"
#include "util/log.hpp"

namespace {

using namespace ostrel;

// Answers the first ten requests of a turn with a call of get_document_content for the next page,
// and the eleventh (the tool-less final request) with text.
class ScriptedProvider final : public providers::LLMProvider {
public:
    std::string name() const override { return "cloud"; }
    Result<providers::CompletionResponse> complete(providers::CompletionRequest, std::stop_token) override
    {
        return fail("not used");
    }
    Result<providers::LLMChatResponse> chat(providers::LLMChatRequest request, std::stop_token) override
    {
        // One lock covers the script position, the recording switch and the recorded requests, so
        // a request is answered and recorded as one step.
        std::lock_guard lock(m_mutex);
        // Requests are copied only while recording, so the timed turns of ChatTurn don't pay for
        // copying their whole history and document pages.
        if (m_recording)
            m_requests.push_back(request);
        providers::LLMChatResponse reply;
        reply.model = "scripted";
        reply.usage = providers::Usage{1000, 50, std::nullopt, std::nullopt};
        // The count runs on from turn to turn, so the script stays in step only if each turn sends
        // exactly eleven requests. Requests 0 to 9 ask for pages 1 to 10, request 10 gets the
        // text, and request 11 is 0 again and opens the next turn.
        const std::size_t calls = m_calls++ % 11;
        if (calls < 10) {
            reply.stop_reason = "tool_use";
            reply.content.emplace_back(providers::ToolUseBlock{
                "call-" + std::to_string(calls), "get_document_content",
                nlohmann::ordered_json{{"page", 1 + calls}}});
        } else {
            reply.stop_reason = "end_turn";
            reply.content.emplace_back(providers::TextBlock{"The document covers leases."});
        }
        return reply;
    }
    Result<providers::EmbedResult> embed(providers::EmbeddingRequest, std::stop_token) override { return fail("no"); }
    std::string default_model() const override { return "scripted"; }

    // Drops what an earlier recording left, so that recorded() returns only what was sent since
    // this call. It leaves m_calls alone: call it between turns, not within one.
    void record()
    {
        std::lock_guard lock(m_mutex);
        m_recording = true;
        m_requests.clear();
    }
    // Ends the recording and returns a copy, which the caller can go on reading whatever the
    // provider does next.
    std::vector<providers::LLMChatRequest> recorded()
    {
        std::lock_guard lock(m_mutex);
        m_recording = false;
        return m_requests;
    }

private:
    std::mutex m_mutex;
    std::size_t m_calls = 0;
    bool m_recording = false;
    std::vector<providers::LLMChatRequest> m_requests;
};

// Everything a turn needs, built once for each document size and reused by all turns of that size,
// with its files in a temporary folder of its own.
struct Fixture {
    explicit Fixture(std::size_t document_bytes)
    {
        log::init_from_environment(); // OSTREL_LOG=warn keeps the turn's lines out
        // The process id keeps concurrent runs apart, and the size keeps the two fixtures of one
        // run apart.
        home = std::filesystem::temp_directory_path() /
               ("ostrel-chat-turn-bench-" + std::to_string(::getpid()) + "-" + std::to_string(document_bytes));
        std::filesystem::create_directories(home / "data");
        AppPaths paths;
        paths.data_dir = home / "data";
        paths.config_dir = home / "config";
        app = std::make_unique<App>(std::make_unique<QueueMainLoop>(), paths, std::vector<std::string>{}, home);
        prompts = *prompts::PromptRegistry::load(home / "config" / "prompts.yaml");
        guard = load_write_guard(home / "gesture-opens.json", WriteGuardConfig{home / "data", std::nullopt, {}});
        provider = std::make_shared<ScriptedProvider>();
        // Whole lines are added until the size is reached, so the document may end up to one line
        // past document_bytes. The line number makes each line, and so each page, different.
        for (int line = 0; document.content.size() < document_bytes; ++line)
            document.content += "Line " + std::to_string(line) + ": the tenant shall give notice in writing. \n";
        document.id = "doc-1";
        document.title = "Lease";
        document.summary = "A lease.";
        // Even messages are the user's and odd ones the assistant's. The last, 199, is therefore
        // the assistant's, and the new question follows it in turn.
        for (int i = 0; i < 200; ++i)
            history.push_back({i % 2 == 0 ? "user" : "assistant",
                               std::string(i % 2 == 0 ? "What does clause " : "Clause ") + std::to_string(i) +
                                   " say about notice and rent? " + std::string(300, 'x'),
                               {}});
    }
    ~Fixture()
    {
        // With an error code remove_all reports a failed removal instead of throwing, which a
        // destructor must not do.
        std::error_code error;
        std::filesystem::remove_all(home, error);
    }

    Result<chat_turn::ChatTurnResult> run_turn()
    {
        chat_turn::ChatTurnServices services{
            .app = *app,
            .provider = provider,
            .provider_type = providers::ProviderType::Cloud,
            .database = nullptr,
            .ostrel_registry = nullptr,
            .prompt_registry = *prompts,
            .write_guard = *guard,
            .config = nullptr,
            .cancel_flag = std::make_shared<CancelSignal>(),
        };
        chat_turn::ChatTurnInput input;
        input.message = "Summarise the whole document.";
        // The history is copied because the input is moved into the turn, and the next turn needs
        // the same 200 messages. ChatTurn's time includes this copy.
        input.history = history;
        return chat_turn::run_chat_turn(services, document, std::move(input));
    }

    std::filesystem::path home;
    std::unique_ptr<App> app;
    std::shared_ptr<prompts::PromptRegistry> prompts;
    std::unique_ptr<WriteGuard> guard;
    std::shared_ptr<ScriptedProvider> provider;
    chat_turn::ChatTurnDocument document;
    std::vector<providers::ChatMessage> history;
};

// Builds the fixture on first use and hands the same one to both benchmarks and to repeated calls
// of either, outside their timed loops. The map is static, so the fixtures live until the program
// exits, and their destructors then remove the folders. It takes no lock: the benchmarks here run
// on one thread.
Fixture& fixture(std::size_t document_bytes)
{
    static std::map<std::size_t, std::unique_ptr<Fixture>> shared;
    // A new size gets a null pointer here, which is what the next check looks for.
    auto& slot = shared[document_bytes];
    if (!slot)
        slot = std::make_unique<Fixture>(document_bytes);
    return *slot;
}

void ChatTurn(benchmark::State& state)
{
    auto& f = fixture(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto result = f.run_turn();
        // A turn that fails or stops early would look fast, so it ends the benchmark with an error
        // instead of giving a time.
        if (!result || result->tool_calls.size() != 10) {
            state.SkipWithError("the turn did not run its ten tool calls");
            return;
        }
        benchmark::DoNotOptimize(result->content);
    }
}
BENCHMARK(ChatTurn)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void SerialiseRequestsFloor(benchmark::State& state)
{
    auto& f = fixture(static_cast<std::size_t>(state.range(0)));
    // The recorded turn runs before the timed loop, so only the building of the bodies is
    // measured.
    f.provider->record();
    (void)f.run_turn();
    const std::vector<providers::LLMChatRequest> requests = f.provider->recorded();
    for (auto _ : state)
        for (const auto& request : requests) {
            auto body = providers::build_chat_body(request);
            benchmark::DoNotOptimize(body);
        }
}
// The same sizes as ChatTurn, so each floor stands beside the turn over the same document.
BENCHMARK(SerialiseRequestsFloor)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
