// The Playbook Check map: the answers of map calls classified and merged against a fixed plan of
// three positions in two groups, the results compared to a golden file.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ostrels/batch/playbook_findings.hpp"
#include "ostrels/batch/playbook_reduce.hpp"
#include "ostrels/golden_file.hpp"

namespace ostrel::batch {
namespace {

// Builds the plan that the golden scenarios run against. Its lists are tied together by place:
// summary.positions follows the order of positions, groups holds indices into positions, and heads
// has one entry per group. A position added or moved in one list has to be carried through the
// others.
playbook::RunPlan fixed_plan()
{
    playbook::RunPlan plan;
    plan.name = "Supply terms";
    plan.file_name = "supply.playbook.md";
    plan.path = "/work/supply.playbook.md";
    plan.hash = "sha256:" + std::string(64, 'a');
    plan.agreement_type = "Supply agreement";
    plan.governing_law = std::nullopt;
    plan.our_side = "Buyer";
    // The number in each entry matches the length of the list in the summary entry at the same
    // place: 1 for fees, 0 for the optional clause, 2 for the term.
    plan.positions = {{"p01", "fees", 1, true, playbook::Priority::High},
                      {"p02", "optional-clause", 0, false, playbook::Priority::Low},
                      {"p03", "term", 2, true, playbook::Priority::Medium}};
    plan.summary.positions = {{"fees", "Fees", "Fixed fees", {"Indexed fees"}, "Open-ended fees"},
                              {"optional-clause", "Optional clause", "None", {}, std::nullopt},
                              {"term", "Term", "One year", {"Two years", "Three years"}, std::nullopt}};
    // Group 0 covers p01 and p02, group 1 covers p03 alone. With two groups a scenario can put a
    // finding into the answer of a call whose group does not hold that position.
    plan.groups = {{0, 1}, {2}};
    plan.heads = {"head 1", "head 2"};
    return plan;
}

// One scripted map call. Both numbers count from zero, and group is used directly as an index into
// plan.groups, so it must be below the number of groups (0 or 1 with the fixed plan).
struct Call {
    std::uint32_t section;
    std::uint32_t group;
    std::optional<std::string> answer; // none: the call failed
};

// Takes the scripted answers through the same steps for each call: classify the text, check the
// findings against the call's group, and keep both in a record. The records stay in the order the
// scenario lists its calls, which need not be section order.
std::vector<PlaybookCallRecord> records_of(const playbook::RunPlan& plan, const std::vector<Call>& calls)
{
    std::vector<PlaybookCallRecord> records;
    for (const auto& call : calls) {
        // A call without an answer becomes a failed outcome with the text "down", so failed calls
        // go through the classifier as well and still leave a record.
        auto classified =
            classify_call_answer(call.answer ? SectionOutcome::succeeded(*call.answer) : SectionOutcome::failed("down"));
        const auto& group = plan.groups[call.group];
        // The members of a braced list are evaluated left to right, so the coverage check reads
        // the findings before the next member moves them into the record. With the two swapped,
        // the check could be handed an emptied list.
        records.push_back({check_group_coverage(plan, group, classified.status, classified.findings),
                           std::move(classified.findings), group, call.section});
    }
    return records;
}

// Writes one finding as JSON text. Going through the library escapes quotes and line breaks in the
// arguments, and the verdict is not checked here, so a scenario can pass an unknown one such as
// "bogus".
std::string finding(const char* position, const char* verdict, const char* quote, const char* reason = "r")
{
    return nlohmann::json{{"position", position}, {"verdict", verdict}, {"quote", quote}, {"reason", reason}}.dump();
}

// Joins ready-made entries as plain text inside a findings array; no entries give {"findings":[]}.
// The brackets are closed in each case, which is why answers that are cut off or damaged are
// spelled out by hand in the tables.
std::string findings(const std::vector<std::string>& entries)
{
    std::string text = "{\"findings\":[";
    for (std::size_t idx = 0; idx < entries.size(); ++idx)
        text += (idx ? "," : "") + entries[idx];
    return text + "]}";
}

// Pins what the classifier makes of imperfect answers: Complete when the findings array can be
// read to its end, Partial when some text in it is broken but whole findings were saved, Failed
// when there is no findings array or no answer.
TEST(PlaybookMap, AnswersAreClassifiedLeniently)
{
    struct Case {
        const char* name;
        std::optional<std::string> answer;
        FindingsStatus status;
        std::size_t count;
    };
    // The second quote holds braces, escaped quotes and an unmatched closing brace. A reader that
    // counted braces inside strings would end that object too early and miss the expected count of
    // 2.
    const std::string two = finding("p01", "aligned", "a") + "," + finding("p02", "aligned", "b {not} \"quoted\" }");
    // In the cut-off row two closed findings come before a third that stops inside its position,
    // so the status is Partial with 2. In the broken-object row the unreadable first element is
    // dropped and p03 is kept; the {"x":1} after the closing bracket lies outside the array and
    // must not be counted, which leaves 1.
    const Case cases[] = {
        {"clean", findings({finding("p01", "aligned", "a")}), FindingsStatus::Complete, 1},
        {"fenced with a language tag", "```json\n" + findings({finding("p01", "aligned", "a")}) + "\n```",
         FindingsStatus::Complete, 1},
        {"sentences around the object", "Here: " + findings({finding("p01", "aligned", "a")}) + " Done.",
         FindingsStatus::Complete, 1},
        {"empty findings", "{\"findings\":[]}", FindingsStatus::Complete, 0},
        {"elements that are not objects are skipped", "{\"findings\":[1,\"x\"," + finding("p01", "aligned", "a") + "]}",
         FindingsStatus::Complete, 1},
        {"cut off inside the third finding", "{\"findings\":[" + two + ",{\"position\":\"p0", FindingsStatus::Partial, 2},
        {"a broken object skipped, the array's end respected",
         "{\"findings\": [{\"position\": oops}, " + finding("p03", "deviation", "c") + "] , {\"x\":1} trailing {",
         FindingsStatus::Partial, 1},
        {"an array without the findings key", "[" + finding("p01", "aligned", "a") + "]", FindingsStatus::Failed, 0},
        {"an object without findings", "{\"verdicts\":[]}", FindingsStatus::Failed, 0},
        {"the key without an array", "\"findings\": none", FindingsStatus::Failed, 0},
        {"a failed call", std::nullopt, FindingsStatus::Failed, 0},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        auto classified = classify_call_answer(each.answer ? SectionOutcome::succeeded(*each.answer)
                                                           : SectionOutcome::failed("down"));
        EXPECT_EQ(classified.status, each.status);
        EXPECT_EQ(classified.findings.size(), each.count);
    }
}

// Runs each scenario through records_of, reduce_playbook and playbook_section_results and gathers
// all output in one string. Scenario names and their order are part of that string, so renaming or
// moving one changes the golden text too.
TEST(PlaybookMap, RunsMergeIntoTheVerdictsOfTheGoldenFile)
{
    const playbook::RunPlan plan = fixed_plan();
    std::vector<BatchSection> sections(2);
    // Scenarios use sections 0 and 1 only, so two entries are enough for the section results. The
    // headings count from one: index 0 is "Part 1".
    for (std::uint32_t idx = 0; idx < 2; ++idx)
        sections[idx] = {idx, 2, {"Part " + std::to_string(idx + 1)}, "text", 1};

    struct Scenario {
        const char* name;
        std::vector<Call> calls;
    };
    // In the first scenario the two p01 quotes differ only in letter case and white space, and the
    // extra p01 finding sits in a call for group 1, which holds only p03. The second lists section
    // 1 of group 0 before section 0 of group 1, so its calls are not in section order.
    const Scenario scenarios[] = {
        {"every call complete; one quote twice, worse the second time; a finding of another group",
         {{0, 0, findings({finding("p01", "meets_preferred", "The fee is 10%.", "first"), finding("p02", "not_in_section", "")})},
          {0, 1, "```json\n" + findings({finding("p03", "meets_acceptable", "Term: two years."),
                                          finding("p01", "meets_neither", "Other group", "never judged")}) + "\n```"},
          {1, 0, findings({finding("p01", "meets_neither", "the  FEE is\n10%.", "second"),
                           finding("p02", "meets_acceptable", "Optional clause applies.")})},
          {1, 1, findings({finding("p03", "not_in_section", "")})}}},
        {"the same quote worse first: the first verdict stays",
         {{0, 0, findings({finding("p01", "deviation", "Q", "bad"), finding("p02", "not_in_section", "")})},
          {1, 0, findings({finding("p01", "aligned", " q ", "good"), finding("p02", "not_in_section", "")})},
          {0, 1, findings({finding("p03", "not_in_section", "")})},
          {1, 1, findings({finding("p03", "not_in_section", "")})}}},
        {"partial, cut off, failed and empty calls",
         {{0, 0, "Sure: " + findings({finding("p01", "aligned", "Fee clause"), finding("p03", "deviation", "x"),
                                      finding("p02", "meets_preferred", "  ")}) + " Thanks."},
          {0, 1, "{\"findings\":[" + finding("p03", "fallback", "Two years") + "," + finding("p03", "bogus", "q") +
                     ",{\"position\":\"p0"},
          {1, 0, std::nullopt},
          {1, 1, "{\"findings\":[]}"}}},
        {"one partial call among failed ones",
         {{0, 0, std::nullopt}, {0, 1, "[\"no key\"]"}, {1, 0, std::nullopt},
          {1, 1, "{\"findings\":[" + finding("p03", "aligned", "One year.") + ",{"}}},
        {"no calls", {}},
        {"every call failed", {{0, 0, std::nullopt}, {0, 1, "not json"}}},
    };

    std::string golden;
    for (const auto& scenario : scenarios) {
        const auto records = records_of(plan, scenario.calls);
        golden += std::string("## ") + scenario.name + "\n";
        auto merged = reduce_playbook(plan, "0123456789abcdef", records);
        // A merge that is refused is a result as well: its message goes into the golden text and
        // the loop goes on, so the section results are written only for scenarios that merged.
        if (!merged) {
            golden += "error: " + merged.error().message() + "\n\n";
            continue;
        }
        golden += merged->content + "\nfailed_sections:";
        for (auto idx : merged->failed_sections)
            golden += " " + std::to_string(idx);
        golden += "\n";
        // The text of each section result is written whether it is ok or failed, so the wording of
        // failures is compared along with the answers.
        for (const auto& result : playbook_section_results(sections, records, plan))
            golden += "section " + std::to_string(result.index) + (result.outcome.ok() ? " ok: " : " failed: ") +
                      result.outcome.text + "\n";
        golden += "\n";
    }
    testing::expect_golden("batch/playbook_map.golden", golden);
}

} // namespace
} // namespace ostrel::batch
