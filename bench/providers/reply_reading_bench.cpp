// Reading local-model replies of 256 KB to 1 MB, side by side with one plain scan of the same
// text. The reader's patterns run on RE2, so every case should grow linearly with the text
// (the reported complexity is O(N)) and stay within a small factor of the scan:
//
// - ThinkBlocks: think blocks every 4 KB, each closed: the splitting of reasoning and answer.
// - UnclosedThinks: a think tag every 4 KB and none closed, after a visible word.
// - UnclosedToolCall: a <tool_call> tag and a fence opened at the start with braces throughout
//   and nothing closed: every way of finding a tool call in the text fails at the end.
// - PlainScan: counting the line feeds of the same text, the floor any reader pays.

#include <algorithm>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "providers/local/llama_reply.hpp"

namespace {

using nlohmann::ordered_json;

std::string filler(std::size_t bytes, std::string_view every_4k)
{
    std::string text;
    text.reserve(bytes + 64);
    const std::string_view line = "The quick brown fox {jumps} over the lazy dog, again and again.\n";
    while (text.size() < bytes) {
        if (text.size() % 4096 < line.size())
            text.append(every_4k);
        text.append(line);
    }
    return text;
}

std::string content_of(int shape, std::size_t bytes)
{
    switch (shape) {
    case 0: return filler(bytes, "<think>a thought</think>");
    case 1: return "Answer: " + filler(bytes, "<think>");
    default: return "<tool_call>{\"name\": \"x\", ```json\n{" + filler(bytes, "\"name\" {\"arguments\": [");
    }
}

const std::vector<std::string> kTools = {"x", "search_document"};

ordered_json reply_with(std::string content)
{
    return {{"choices", {{{"message", {{"content", std::move(content)}}}}}}, {"usage", {{"prompt_tokens", 1}}}};
}

void read_reply(benchmark::State& state, int shape)
{
    const auto bytes = static_cast<std::size_t>(state.range(0));
    const auto reply = reply_with(content_of(shape, bytes));
    for (auto _ : state) {
        auto response = ostrel::providers::assemble_chat_reply(reply, "bench", kTools);
        benchmark::DoNotOptimize(response);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.SetComplexityN(static_cast<std::int64_t>(bytes));
}

void ThinkBlocks(benchmark::State& state) { read_reply(state, 0); }
void UnclosedThinks(benchmark::State& state) { read_reply(state, 1); }
void UnclosedToolCall(benchmark::State& state) { read_reply(state, 2); }

void PlainScan(benchmark::State& state)
{
    const auto bytes = static_cast<std::size_t>(state.range(0));
    const auto text = content_of(2, bytes);
    for (auto _ : state) {
        auto lines = std::count(text.begin(), text.end(), '\n');
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.SetComplexityN(static_cast<std::int64_t>(bytes));
}

constexpr std::int64_t kSmall = 256 << 10;
constexpr std::int64_t kLarge = 1 << 20;

BENCHMARK(ThinkBlocks)->RangeMultiplier(2)->Range(kSmall, kLarge)->Complexity(benchmark::oN);
BENCHMARK(UnclosedThinks)->RangeMultiplier(2)->Range(kSmall, kLarge)->Complexity(benchmark::oN);
BENCHMARK(UnclosedToolCall)->RangeMultiplier(2)->Range(kSmall, kLarge)->Complexity(benchmark::oN);
BENCHMARK(PlainScan)->RangeMultiplier(2)->Range(kSmall, kLarge)->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
