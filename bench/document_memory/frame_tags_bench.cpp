// escape_frame_tags over 10 MB of prose: without any "<" (one byte search and one copy), with
// HTML-like tags every few hundred bytes (none of them a frame), and with frame tags among them
// (each "<" of one replaced); beside PlainCopyFloor, which only copies the same 10 MB.

#include <string>

#include <benchmark/benchmark.h>

#include "document_memory/frame_tags.hpp"

namespace {

constexpr std::size_t kTextBytes = 10 * 1024 * 1024;

std::string make_text(std::string_view inserted)
{
    const std::string_view sentence = "The parties agree that the terms below apply to every order placed. ";
    std::string text;
    text.reserve(kTextBytes + 256);
    std::size_t sentence_idx = 0;
    while (text.size() < kTextBytes) {
        text += sentence;
        if (!inserted.empty() && ++sentence_idx % 5 == 0)
            text += inserted;
    }
    return text;
}

const std::string& text_without_tags()
{
    static const std::string text = make_text("");
    return text;
}

const std::string& text_with_html()
{
    static const std::string text = make_text("<b>bold</b> a < b <https://example.org> ");
    return text;
}

const std::string& text_with_frames()
{
    static const std::string text = make_text("<b>x</b> </document> <user_context> ");
    return text;
}

void run_escape(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) {
        std::string escaped = ostrel::document_memory::escape_frame_tags(text);
        benchmark::DoNotOptimize(escaped.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

void EscapeWithoutLessThan(benchmark::State& state) { run_escape(state, text_without_tags()); }
void EscapeWithHtmlTags(benchmark::State& state) { run_escape(state, text_with_html()); }
void EscapeWithFrameTags(benchmark::State& state) { run_escape(state, text_with_frames()); }

void PlainCopyFloor(benchmark::State& state)
{
    const std::string& text = text_with_html();
    for (auto _ : state) {
        std::string copy(text);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

} // namespace

BENCHMARK(PlainCopyFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(EscapeWithoutLessThan)->Unit(benchmark::kMillisecond);
BENCHMARK(EscapeWithHtmlTags)->Unit(benchmark::kMillisecond);
BENCHMARK(EscapeWithFrameTags)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
