// build_chat_prompt over histories of 10, 200 and 2,000 messages and documents of 0, 100 KB and
// 5 MB, on the cloud provider and on a local engine with an 8K window; beside CopyAndEscapeFloor,
// which copies every history message once and escapes the document's text once (the least any
// assembly must do with the same inputs). Counters: allocations and allocated bytes per call.

#include <atomic>
#include <cstdlib>
#include <new>

#include <benchmark/benchmark.h>

#include "chat_context/prompt_pipeline.hpp"
#include "chat_context/prompt_text.hpp"
#include "prompts/capabilities.hpp"
#include "util/log.hpp"

namespace {

std::atomic<std::size_t> g_allocations{0};
std::atomic<std::size_t> g_allocated_bytes{0};

void* counted_alloc(std::size_t size)
{
    void* block = std::malloc(size == 0 ? 1 : size);
    if (!block)
        throw std::bad_alloc();
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    g_allocated_bytes.fetch_add(size, std::memory_order_relaxed);
    return block;
}

} // namespace

void* operator new(std::size_t size) { return counted_alloc(size); }
void* operator new[](std::size_t size) { return counted_alloc(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace {

using namespace ostrel;
using namespace ostrel::chat_context;

const char* const kWords[] = {"umowa", "termin", "płatności", "contract", "payment", "terms", "notice",
                              "<document>", "clause", "section", "liability", "świadczenie"};

std::string document_of(std::size_t bytes)
{
    std::string text;
    text.reserve(bytes + 16);
    for (std::size_t i = 0; text.size() < bytes; ++i) {
        text += kWords[(i * 7) % 12];
        text += i % 11 == 10 ? ".\n" : " ";
    }
    return text;
}

std::vector<providers::ChatMessage> history_of(std::size_t count)
{
    std::vector<providers::ChatMessage> history;
    for (std::size_t i = 0; i < count; ++i) {
        if (i % 2 == 0)
            history.push_back({"user", "Question " + std::to_string(i) + ": " + document_of(200), {}});
        else
            history.push_back({"assistant", "Answer " + std::to_string(i) + ". " + document_of(600) + "\n\nMore.", {}});
    }
    return history;
}

ChatPromptInput input_of(std::size_t document_bytes)
{
    ChatPromptInput input;
    input.base_system_prompt = document_of(6'000);
    input.title = "Contract";
    input.document_id = "doc_0123456789ab";
    input.capabilities = (*prompts::capability_manifest())->capabilities;
    input.enabled_features = {"variables", "mermaid"};
    if (document_bytes > 0) {
        input.document_content = document_of(document_bytes);
        input.word_count = document_bytes / 8;
    }
    return input;
}

void report(benchmark::State& state, std::size_t allocations, std::size_t bytes)
{
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["allocs_per_call"] = static_cast<double>(allocations) / iterations;
    state.counters["alloc_bytes_per_call"] = static_cast<double>(bytes) / iterations;
}

// Arguments: messages, document bytes, 1 for the cloud (0: local, 8K window).
void BuildChatPrompt(benchmark::State& state)
{
    const auto history = history_of(static_cast<std::size_t>(state.range(0)));
    const auto input = input_of(static_cast<std::size_t>(state.range(1)));
    const bool cloud = state.range(2) == 1;
    const auto provider = cloud ? providers::ProviderType::Cloud : providers::ProviderType::Local;
    const std::optional<std::uint32_t> window = cloud ? std::nullopt : std::optional<std::uint32_t>(8'192);
    // The pipeline logs at info level; keep the sinks out of the measurement.
    log::get(k_prompt_pipeline_log_target)->set_level(spdlog::level::warn);
    const std::size_t allocations = g_allocations.load();
    const std::size_t bytes = g_allocated_bytes.load();
    for (auto _ : state) {
        auto prompt = build_chat_prompt(provider, "m", window, input, history, "What does the notice clause say?");
        benchmark::DoNotOptimize(prompt);
    }
    report(state, g_allocations.load() - allocations, g_allocated_bytes.load() - bytes);
}

void CopyAndEscapeFloor(benchmark::State& state)
{
    const auto history = history_of(static_cast<std::size_t>(state.range(0)));
    const auto input = input_of(static_cast<std::size_t>(state.range(1)));
    const std::size_t allocations = g_allocations.load();
    const std::size_t bytes = g_allocated_bytes.load();
    for (auto _ : state) {
        std::vector<providers::ChatMessage> copy = history;
        std::string escaped = input.document_content ? escape_frame_tags(*input.document_content) : std::string();
        benchmark::DoNotOptimize(copy);
        benchmark::DoNotOptimize(escaped);
    }
    report(state, g_allocations.load() - allocations, g_allocated_bytes.load() - bytes);
}

void Sizes(benchmark::internal::Benchmark* bench, bool with_provider)
{
    for (std::int64_t messages : {10, 200, 2'000})
        for (std::int64_t document : {0, 100'000, 5'000'000}) {
            if (with_provider) {
                bench->Args({messages, document, 1});
                bench->Args({messages, document, 0});
            } else {
                bench->Args({messages, document});
            }
        }
    bench->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BuildChatPrompt)->Apply([](auto* bench) { Sizes(bench, true); })->ArgNames({"messages", "doc_bytes", "cloud"});
BENCHMARK(CopyAndEscapeFloor)->Apply([](auto* bench) { Sizes(bench, false); })->ArgNames({"messages", "doc_bytes"});

} // namespace

BENCHMARK_MAIN();
