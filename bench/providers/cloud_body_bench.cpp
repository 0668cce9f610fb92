// The cloud chat body near its size limit: six Base64 images of 1.5 MB each and a conversation
// around them, about 9.1 MB serialised.
//
// - ChatBody: `build_chat_body` on a fresh copy of the request (the copy is made outside the
//   timing and outside the memory count): moving the texts into the document, the cache marker
//   and the one serialisation, with the size check.
// - CopyFloor: copying the same number of bytes once into a new string: what any sender of the
//   body must at least pay.
//
// Counters: body_bytes; peak_extra_bytes, the most memory held at once during the call beyond
// what was held before it (the request itself); peak_ratio = peak_extra_bytes / body_bytes. The
// target is a ratio under 3 (the body is written once into a buffer reserved ahead and handed to
// libcurl as it is).

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include <benchmark/benchmark.h>

#include "providers/cloud_request_body.hpp"

namespace {

std::atomic<std::size_t> g_current{0};
std::atomic<std::size_t> g_peak{0};

void* counted_alloc(std::size_t size)
{
    void* block = std::malloc(size == 0 ? 1 : size);
    if (!block)
        throw std::bad_alloc();
    const std::size_t now = g_current.fetch_add(malloc_usable_size(block)) + malloc_usable_size(block);
    std::size_t peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
    return block;
}

void counted_free(void* block)
{
    if (!block)
        return;
    g_current.fetch_sub(malloc_usable_size(block));
    std::free(block);
}

} // namespace

void* operator new(std::size_t size) { return counted_alloc(size); }
void* operator new[](std::size_t size) { return counted_alloc(size); }
void operator delete(void* block) noexcept { counted_free(block); }
void operator delete[](void* block) noexcept { counted_free(block); }
void operator delete(void* block, std::size_t) noexcept { counted_free(block); }
void operator delete[](void* block, std::size_t) noexcept { counted_free(block); }

namespace ostrel::bench {

namespace {

using namespace ostrel::providers;

constexpr std::size_t kImages = 6;
constexpr std::size_t kImageBytes = 1'500'000;

LLMChatRequest near_limit_request()
{
    LLMChatRequest request;
    request.current_turn_start = 0;
    for (std::size_t image_idx = 0; image_idx < kImages; ++image_idx) {
        LLMChatMessage user{"user", {TextBlock{"Here is picture " + std::to_string(image_idx) + "."},
                                     ImageBlock{"image/png", std::string(kImageBytes, static_cast<char>('A' + image_idx)), 800, 600}}};
        LLMChatMessage assistant{"assistant", {ThinkingBlock{std::string(2'000, 't'), "signature"},
                                               TextBlock{std::string(20'000, 'r')}}};
        request.messages.push_back(std::move(user));
        request.messages.push_back(std::move(assistant));
    }
    request.tools = {{"read_file", "Reads a file", nlohmann::ordered_json::parse(R"({"type":"object","properties":{"path":{"type":"string"}}})")}};
    request.options.system = std::string(8'000, 's');
    return request;
}

void report(benchmark::State& state, std::size_t body_bytes, std::size_t peak_extra)
{
    state.counters["body_bytes"] = static_cast<double>(body_bytes);
    state.counters["peak_extra_bytes"] = static_cast<double>(peak_extra);
    state.counters["peak_ratio"] = static_cast<double>(peak_extra) / static_cast<double>(body_bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body_bytes));
}

void ChatBody(benchmark::State& state)
{
    const LLMChatRequest original = near_limit_request();
    std::size_t body_bytes = 0;
    std::size_t peak_extra = 0;
    for (auto _ : state) {
        state.PauseTiming();
        LLMChatRequest request = original;
        const std::size_t before = g_current.load();
        g_peak.store(before);
        state.ResumeTiming();

        auto body = build_chat_body(std::move(request));

        state.PauseTiming();
        if (!body) {
            state.SkipWithError(body.error().message().c_str());
            return;
        }
        body_bytes = body->size();
        peak_extra = std::max(peak_extra, g_peak.load() - before);
        benchmark::DoNotOptimize(body->data());
        state.ResumeTiming();
    }
    report(state, body_bytes, peak_extra);
}

void CopyFloor(benchmark::State& state)
{
    const std::string source = *build_chat_body(near_limit_request());
    std::size_t peak_extra = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::size_t before = g_current.load();
        g_peak.store(before);
        state.ResumeTiming();

        std::string copy = source;
        benchmark::DoNotOptimize(copy.data());

        state.PauseTiming();
        peak_extra = std::max(peak_extra, g_peak.load() - before);
        state.ResumeTiming();
    }
    report(state, source.size(), peak_extra);
}

BENCHMARK(ChatBody)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CopyFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

} // namespace ostrel::bench

BENCHMARK_MAIN();
