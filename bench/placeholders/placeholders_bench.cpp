// The placeholder scanner and filler against their floors. Each benchmark times the operation and
// its floor alternately on the same text and reports both, with `ratio` = operation / floor
// (goal: within 1.3 for the scanner).
//
// - Scan/<bytes>: `scan_placeholders` on a text dense with placeholders and code spans (about one
//   placeholder every 16 bytes, a code span every 64, a fenced block every 40 lines); floor: the
//   two pattern passes over the whole text plus the Markdown adapter's parse of it.
// - Contains/<bytes>: `contains_placeholders` on the same text whose every placeholder lies in
//   code (the worst case: every match is tested), same floor.
// - Fill/10 MB with 100,000 filled occurrences: `fill_placeholders`; floors: one copy of the text
//   (`ratio_to_copy`) and the scan plus one copy (`ratio`).
// - Plan/500 rows whose names are all taken in the folder, each found free at "-2"; and 500 rows
//   of one name, each walking the names of the rows before it.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <re2/re2.h>

#include "markdown/markdown.hpp"
#include "placeholders/parser.hpp"
#include "placeholders/replace.hpp"
#include "placeholders/series.hpp"

namespace {

namespace ph = ostrel::placeholders;
using Clock = std::chrono::steady_clock;

std::string dense_text(std::size_t bytes, bool all_in_code)
{
    std::string text;
    text.reserve(bytes + 256);
    for (std::size_t line = 0; text.size() < bytes; ++line) {
        if (line % 40 == 0) {
            text += "```\nC[VAT] --> {{IN_CODE}}\n```\n";
            continue;
        }
        if (all_in_code)
            text += "Dear `{{CLIENT}}` pay `[AMOUNT:money]` by `{{DUE:date}}` and `[NOTE]`, see `{{X}}`.\n";
        else
            text += "Dear {{CLIENT}} pay [AMOUNT:money] by {{DUE:date}}, `code {{X}}` and [NOTE] ok.\n";
    }
    return text;
}

// The floor of a scan: what any scanner of this syntax must do at least.
std::size_t floor_pass(std::string_view text)
{
    static const RE2 handlebars(R"(\{\{(\p{Lu}[\p{Lu}0-9_]*)(?::([a-z]+))?\}\})");
    static const RE2 bracket(R"(\[(\p{Lu}[\p{Lu}0-9_]*)(?::([a-z]+))?\])");
    std::size_t found = 0;
    for (const RE2* regex : {&handlebars, &bracket}) {
        re2::StringPiece match;
        std::size_t pos = 0;
        while (pos < text.size() &&
               regex->Match(re2::StringPiece(text.data(), text.size()), pos, text.size(), RE2::UNANCHORED, &match, 1)) {
            ++found;
            pos = static_cast<std::size_t>(match.data() - text.data()) + match.size();
        }
    }
    const auto document = ostrel::markdown::parse(text);
    return found + document.nodes().size();
}

template <class Subject, class Floor>
void time_against_floor(benchmark::State& state, Subject&& subject, Floor&& floor, const char* ratio_name = "ratio")
{
    double subject_s = 0;
    double floor_s = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        benchmark::DoNotOptimize(subject());
        auto middle = Clock::now();
        benchmark::DoNotOptimize(floor());
        auto end = Clock::now();
        subject_s += std::chrono::duration<double>(middle - start).count();
        floor_s += std::chrono::duration<double>(end - middle).count();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["op_ms"] = subject_s / runs * 1e3;
    state.counters["floor_ms"] = floor_s / runs * 1e3;
    state.counters[ratio_name] = subject_s / floor_s;
}

void BM_Scan(benchmark::State& state)
{
    const std::string text = dense_text(static_cast<std::size_t>(state.range(0)), false);
    time_against_floor(state, [&] { return ph::scan_placeholders(text).size(); }, [&] { return floor_pass(text); });
}
BENCHMARK(BM_Scan)->Arg(500'000)->MinTime(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Scan)->Arg(10'000'000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Contains(benchmark::State& state)
{
    const std::string text = dense_text(static_cast<std::size_t>(state.range(0)), true);
    time_against_floor(state, [&] { return ph::contains_placeholders(text); }, [&] { return floor_pass(text); });
}
BENCHMARK(BM_Contains)->Arg(500'000)->MinTime(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Contains)->Arg(10'000'000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Fill(benchmark::State& state)
{
    // 10 MB with 100,000 occurrences to fill, one every 100 bytes.
    std::string text;
    while (text.size() < 10'000'000)
        text += "A line of ordinary prose that runs on for a while, then names {{CLIENT}} and ends here...\n";
    const ph::PlaceholderValues values{{"CLIENT", "Beta Ltd & Partners"}};
    time_against_floor(state, [&] { return ph::fill_placeholders(text, values).size(); },
                       [&] { return std::string(text).size() + ph::scan_placeholders(text).size(); });
    double copy_s = 0;
    for (int run = 0; run < 5; ++run) {
        auto start = Clock::now();
        std::string copy(text);
        benchmark::DoNotOptimize(copy.data());
        copy_s += std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["copy_ms"] = copy_s / 5 * 1e3;
    state.counters["ratio_to_copy"] = state.counters["op_ms"] / (copy_s / 5 * 1e3);
}
BENCHMARK(BM_Fill)->Unit(benchmark::kMillisecond)->UseRealTime();

class TakenFolder {
public:
    TakenFolder()
    {
        m_folder = std::filesystem::temp_directory_path() / ("ostrel-bench-plan-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        for (int row = 0; row < 500; ++row)
            std::ofstream(m_folder / ("Letter " + std::to_string(row) + ".md")) << "x";
        std::ofstream(m_folder / "Same.md") << "x";
    }
    ~TakenFolder() { std::filesystem::remove_all(m_folder); }
    const std::filesystem::path& path() const { return m_folder; }

private:
    std::filesystem::path m_folder;
};

void BM_PlanAllTaken(benchmark::State& state)
{
    static const TakenFolder folder;
    std::vector<ph::PlaceholderValues> rows;
    for (int row = 0; row < 500; ++row)
        rows.push_back({{"N", std::to_string(row)}});
    const bool same_name = state.range(0) == 1;
    for (auto _ : state) {
        ph::UsedNames used;
        std::size_t renamed = 0;
        for (const auto& row : rows)
            renamed += ph::plan_row_file_name(same_name ? "Same.md" : "Letter {{N}}.md", row, folder.path(), used).renamed;
        benchmark::DoNotOptimize(renamed);
    }
    state.counters["per_row"] = benchmark::Counter(500, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlanAllTaken)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
