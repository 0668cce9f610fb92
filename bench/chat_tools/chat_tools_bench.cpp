// Text matching and the reading tools on generated documents of mixed Latin and Polish words.
//
// - FindPatternMatchesAbsent / FindNearestMatch: the public functions (the fast engine), for
//   10 KB to 1 MB and patterns of 10, 100 and 1,000 characters that do not occur.
// - NaiveCloseWindow / NaiveNearestWindow: the plain definition (every window compared in full)
//   on the same inputs, only where it finishes in seconds (its cost is L·W²).
// - GetOutline / GetDocumentContent: 1 MB with 2,000 headings and a budget of 4,000 characters,
//   beside PlainPass, one pass over the same text (counting its characters) as the floor.

#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "chat_tools/approximate_match.hpp"
#include "chat_tools/reading_tools.hpp"
#include "chat_tools/text_match.hpp"

namespace {

using namespace ostrel::chat_tools;

const char* const kWords[] = {"umowa", "termin", "płatności", "kary", "wypowiedzenie", "strony", "zażółć",
                              "gęślą", "jaźń", "contract", "payment", "terms", "notice", "party", "clause",
                              "section", "liability", "świadczenie", "należność", "odsetki"};

std::string generated_text(std::size_t bytes, unsigned seed, std::size_t headings = 0)
{
    std::mt19937 random(seed);
    std::string text;
    text.reserve(bytes + 64);
    const std::size_t heading_every = headings ? bytes / headings : 0;
    std::size_t next_heading = 0;
    std::size_t heading_number = 0;
    while (text.size() < bytes) {
        if (heading_every && text.size() >= next_heading) {
            ++heading_number;
            text += "\n" + std::string(1 + heading_number % 3, '#') + " " + std::to_string(heading_number) +
                    ". Rozdział " + kWords[random() % 20] + "\n";
            next_heading += heading_every;
        }
        text += kWords[random() % 20];
        text += random() % 12 == 0 ? ".\n" : " ";
    }
    return text;
}

// A pattern of `chars` characters made of the same words in another order, with a character the
// documents never hold, so that it is found by no step.
std::string absent_pattern(std::size_t chars)
{
    std::string pattern = generated_text(chars * 2, 7);
    const CharText decoded = CharText::decode(pattern);
    pattern.resize(decoded.offsets[chars - 1]);
    pattern += "§";
    return pattern;
}

void FindPatternMatchesAbsent(benchmark::State& state)
{
    const std::string text = generated_text(static_cast<std::size_t>(state.range(0)), 1);
    const std::string pattern = absent_pattern(static_cast<std::size_t>(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(find_pattern_matches(text, pattern, MatchAll::No, CaseSensitive::No));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void FindNearestMatch(benchmark::State& state)
{
    const std::string text = generated_text(static_cast<std::size_t>(state.range(0)), 1);
    const std::string pattern = absent_pattern(static_cast<std::size_t>(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(find_nearest_match(text, pattern));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void NaiveCloseWindow(benchmark::State& state)
{
    const CharText text = CharText::decode(generated_text(static_cast<std::size_t>(state.range(0)), 1));
    const CharText pattern = CharText::decode(absent_pattern(static_cast<std::size_t>(state.range(1))));
    for (auto _ : state)
        benchmark::DoNotOptimize(first_close_window(text.chars, pattern.chars, DistanceEngine::Naive));
}

void NaiveNearestWindow(benchmark::State& state)
{
    const CharText text = CharText::decode(generated_text(static_cast<std::size_t>(state.range(0)), 1));
    const CharText pattern = CharText::decode(absent_pattern(static_cast<std::size_t>(state.range(1))));
    for (auto _ : state)
        benchmark::DoNotOptimize(nearest_window(text.chars, pattern.chars, DistanceEngine::Naive));
}

const std::string& large_document()
{
    static const std::string text = generated_text(1 << 20, 3, 2000);
    return text;
}

void GetOutline(benchmark::State& state)
{
    const nlohmann::ordered_json input = nlohmann::ordered_json::object();
    for (auto _ : state)
        benchmark::DoNotOptimize(get_outline(input, large_document(), 4000));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * large_document().size()));
}

void GetDocumentContent(benchmark::State& state)
{
    const nlohmann::ordered_json input = {{"page", 100}};
    for (auto _ : state)
        benchmark::DoNotOptimize(get_document_content(input, large_document(), 4000));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * large_document().size()));
}

void PlainPass(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(count_chars(large_document()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * large_document().size()));
}

void MatchSizes(benchmark::internal::Benchmark* bench)
{
    for (const std::int64_t bytes : {10'000, 100'000, 1'000'000})
        for (const std::int64_t width : {10, 100, 1000})
            bench->Args({bytes, width});
    bench->Unit(benchmark::kMillisecond);
}

// The plain definition costs L·W² cells: only the inputs below about 10^10 cells.
void NaiveSizes(benchmark::internal::Benchmark* bench)
{
    bench->Args({10'000, 10})->Args({10'000, 100})->Args({100'000, 10})->Args({100'000, 100})->Args({1'000'000, 10});
    bench->Unit(benchmark::kMillisecond)->Iterations(1);
}

BENCHMARK(FindPatternMatchesAbsent)->Apply(MatchSizes);
BENCHMARK(NaiveCloseWindow)->Apply(NaiveSizes);
BENCHMARK(FindNearestMatch)->Apply(MatchSizes);
BENCHMARK(NaiveNearestWindow)->Apply(NaiveSizes);
BENCHMARK(GetOutline)->Unit(benchmark::kMillisecond);
BENCHMARK(GetDocumentContent)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainPass)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
