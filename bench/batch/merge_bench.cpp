// The merges of batch runs at scale, beside parsing the same section answers as JSON, which every
// merge must pay anyway and so is the floor. A merge that keeps close to its floor as the number
// of sections grows is linear; one that drifts away has turned quadratic somewhere.
//
// Answers: 100, 500 and 2,000 sections. The typed merges get ten items per section (annotations
// with a target text, list strings, json objects; a quarter of them repeats of earlier sections)
// and a traffic-light answer with ten assessments. The Playbook Check gets four findings per
// section for a plan of 40 positions in one group (the cloud's plan), every quote distinct; the
// "one position" case puts every finding on the same position, so its evidence list grows with
// the number of sections and a quote comparison against the whole list would show.
//
// Each merge benchmark also parses its answers in turns with the merge and prints floor_ms,
// merge_ms (processor time per pass) and their ratio: the number to read across the section counts.

#include <time.h>

#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "ostrels/batch/playbook_findings.hpp"
#include "ostrels/batch/playbook_reduce.hpp"
#include "ostrels/batch/typed_merge.hpp"

namespace {

using namespace ostrel;
using namespace ostrel::batch;

constexpr std::size_t kPositions = 40;
constexpr std::size_t kFindingsPerSection = 4;
constexpr std::size_t kItemsPerSection = 10;

std::string short_id(std::size_t idx) { return (idx + 1 < 10 ? "p0" : "p") + std::to_string(idx + 1); }

playbook::RunPlan forty_positions()
{
    playbook::RunPlan plan;
    plan.name = "Bench";
    plan.file_name = "bench.playbook.md";
    plan.path = "/bench.playbook.md";
    plan.hash = "sha256:" + std::string(64, '0');
    playbook::PositionGroup group;
    for (std::size_t idx = 0; idx < kPositions; ++idx) {
        plan.positions.push_back({short_id(idx), "position-" + std::to_string(idx), 1, idx % 2 == 0,
                                  playbook::Priority::Medium});
        plan.summary.positions.push_back({"position-" + std::to_string(idx), "Title", "Preferred", {"Acceptable"}, {}});
        group.push_back(idx);
    }
    plan.groups = {group};
    plan.heads = {"head"};
    return plan;
}

std::vector<SectionResult> as_results(const std::vector<std::string>& answers)
{
    std::vector<SectionResult> results;
    for (std::size_t idx = 0; idx < answers.size(); ++idx)
        results.push_back({SectionOutcome::succeeded(answers[idx]), {"Heading " + std::to_string(idx)},
                           static_cast<std::uint32_t>(idx), static_cast<std::uint32_t>(answers.size())});
    return results;
}

// Every section answers all 40 positions over the run (four per section, rotating) with a quote
// of its own, or (one_position) puts all four findings on p01.
std::vector<std::string> playbook_answers(std::size_t sections, bool one_position)
{
    static const char* verdicts[] = {"meets_preferred", "meets_acceptable", "meets_neither", "not_in_section"};
    std::vector<std::string> answers;
    for (std::size_t section_idx = 0; section_idx < sections; ++section_idx) {
        nlohmann::json findings = nlohmann::json::array();
        for (std::size_t finding_idx = 0; finding_idx < kFindingsPerSection; ++finding_idx) {
            const std::size_t position = one_position ? 0 : (section_idx * kFindingsPerSection + finding_idx) % kPositions;
            findings.push_back({{"position", short_id(position)},
                                {"verdict", verdicts[(section_idx + finding_idx) % 3]},
                                {"quote", "Clause " + std::to_string(section_idx) + "." + std::to_string(finding_idx) +
                                              ": the Supplier SHALL deliver  the goods within thirty days."},
                                {"reason", "Deviates from the preferred wording in its delivery term."}});
        }
        answers.push_back(nlohmann::json{{"findings", findings}}.dump());
    }
    return answers;
}

std::vector<std::string> typed_answers(OutputType type, std::size_t sections)
{
    std::vector<std::string> answers;
    for (std::size_t section_idx = 0; section_idx < sections; ++section_idx) {
        nlohmann::json items = nlohmann::json::array();
        for (std::size_t item_idx = 0; item_idx < kItemsPerSection; ++item_idx) {
            // A quarter of the items repeat one of the section before.
            const std::size_t key = item_idx < kItemsPerSection / 4 && section_idx > 0 ? (section_idx - 1) * 100 + item_idx
                                                                                      : section_idx * 100 + item_idx;
            const std::string text = "Passage " + std::to_string(key) + " of the agreement";
            switch (type) {
            case OutputType::Annotations:
                items.push_back({{"target", {{"text", text}}}, {"note", "Check this."}, {"severity", "medium"}});
                break;
            case OutputType::List: items.push_back(text); break;
            case OutputType::Json: items.push_back({{"b", key}, {"a", text}}); break;
            default:
                items.push_back({{"target", {{"type", "quote"}, {"text", text}}}, {"status", item_idx % 3 ? "yellow" : "red"}});
                break;
            }
        }
        if (type == OutputType::TrafficLight)
            answers.push_back(nlohmann::json{{"overall_status", "yellow"}, {"summary", "Some risks."}, {"assessments", items}}.dump());
        else
            answers.push_back(items.dump());
    }
    return answers;
}

void set_counters(benchmark::State& state, const std::vector<std::string>& answers)
{
    std::size_t bytes = 0;
    for (const auto& answer : answers)
        bytes += answer.size();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["sections"] = static_cast<double>(answers.size());
}

void BM_ParseFloor(benchmark::State& state, std::vector<std::string> answers)
{
    for (auto _ : state)
        for (const auto& answer : answers)
            benchmark::DoNotOptimize(nlohmann::json::parse(answer));
    set_counters(state, answers);
}

// The processor time of this thread, in milliseconds: a loaded machine disturbs it less than the
// wall clock.
double thread_cpu_ms()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The floor measured in the same run, in turns with the merge: floor_ms, merge_ms (processor
// time per pass) and ratio, merge over floor, which stays flat with the sections when the merge
// is linear.
struct FloorRatio {
    double floor_ms = 0;
    double merge_ms = 0;
    int passes = 0;

    void floor_pass(const std::vector<std::string>& answers)
    {
        const double start = thread_cpu_ms();
        for (const auto& answer : answers)
            benchmark::DoNotOptimize(nlohmann::json::parse(answer));
        floor_ms += thread_cpu_ms() - start;
    }
    template <class Merge>
    void merge_pass(Merge&& merge)
    {
        const double start = thread_cpu_ms();
        merge();
        merge_ms += thread_cpu_ms() - start;
        ++passes;
    }
    void report(benchmark::State& state) const
    {
        state.counters["floor_ms"] = passes ? floor_ms / passes : 0;
        state.counters["merge_ms"] = passes ? merge_ms / passes : 0;
        state.counters["ratio"] = floor_ms > 0 ? merge_ms / floor_ms : 0;
    }
};

void BM_TypedMerge(benchmark::State& state, OutputType type)
{
    const auto answers = typed_answers(type, static_cast<std::size_t>(state.range(0)));
    const auto results = as_results(answers);
    FloorRatio ratio;
    for (auto _ : state) {
        ratio.merge_pass([&] { benchmark::DoNotOptimize(merge_typed_results(type, results)); });
        state.PauseTiming();
        ratio.floor_pass(answers);
        state.ResumeTiming();
    }
    set_counters(state, answers);
    ratio.report(state);
}

void BM_TypedFloor(benchmark::State& state, OutputType type)
{
    BM_ParseFloor(state, typed_answers(type, static_cast<std::size_t>(state.range(0))));
}

// The whole merge of a Playbook Check: every answer classified, its coverage checked, then merged.
void BM_ReducePlaybook(benchmark::State& state, bool one_position)
{
    const auto plan = forty_positions();
    const auto answers = playbook_answers(static_cast<std::size_t>(state.range(0)), one_position);
    FloorRatio ratio;
    for (auto _ : state) {
        ratio.merge_pass([&] {
            std::vector<PlaybookCallRecord> records;
            records.reserve(answers.size());
            for (std::size_t idx = 0; idx < answers.size(); ++idx) {
                auto classified = classify_call_answer(SectionOutcome::succeeded(answers[idx]));
                records.push_back({check_group_coverage(plan, plan.groups[0], classified.status, classified.findings),
                                   std::move(classified.findings), plan.groups[0], static_cast<std::uint32_t>(idx)});
            }
            benchmark::DoNotOptimize(reduce_playbook(plan, "0123456789abcdef", records));
        });
        state.PauseTiming();
        ratio.floor_pass(answers);
        state.ResumeTiming();
    }
    set_counters(state, answers);
    ratio.report(state);
}

void BM_PlaybookFloor(benchmark::State& state, bool one_position)
{
    BM_ParseFloor(state, playbook_answers(static_cast<std::size_t>(state.range(0)), one_position));
}

#define SECTION_COUNTS ->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)

BENCHMARK_CAPTURE(BM_TypedFloor, annotations, OutputType::Annotations) SECTION_COUNTS;
BENCHMARK_CAPTURE(BM_TypedMerge, annotations, OutputType::Annotations) SECTION_COUNTS;
BENCHMARK_CAPTURE(BM_TypedFloor, list, OutputType::List) SECTION_COUNTS;
BENCHMARK_CAPTURE(BM_TypedMerge, list, OutputType::List) SECTION_COUNTS;
BENCHMARK_CAPTURE(BM_TypedFloor, json, OutputType::Json) SECTION_COUNTS;
BENCHMARK_CAPTURE(BM_TypedMerge, json, OutputType::Json) SECTION_COUNTS;
BENCHMARK_CAPTURE(BM_TypedFloor, traffic_light, OutputType::TrafficLight) SECTION_COUNTS;
BENCHMARK_CAPTURE(BM_TypedMerge, traffic_light, OutputType::TrafficLight) SECTION_COUNTS;
BENCHMARK_CAPTURE(BM_PlaybookFloor, forty_positions, false) SECTION_COUNTS;
BENCHMARK_CAPTURE(BM_ReducePlaybook, forty_positions, false) SECTION_COUNTS;
BENCHMARK_CAPTURE(BM_PlaybookFloor, one_position, true) SECTION_COUNTS;
BENCHMARK_CAPTURE(BM_ReducePlaybook, one_position, true) SECTION_COUNTS;

} // namespace

BENCHMARK_MAIN();
