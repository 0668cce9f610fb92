// Every payload layout and record of the chat turn result against its golden text in
// tests/fixtures/chat_tools/payloads/ (read by the page's tests as well).

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "chat_tools/result_payloads.hpp"

namespace ostrel::chat_tools {
namespace {

// The fixtures directory comes from a macro that the build has to define; without it this does not
// compile.
std::string golden_path(const std::string& name) { return std::string(OSTREL_CHAT_TOOLS_FIXTURES) + "/payloads/" + name; }

// Takes the Result itself, so a payload that could not be written is reported with its error
// message. ASSERT_TRUE leaves just this helper, and the calling test goes on to its next layout.
void expect_golden(const std::string& name, const Result<std::string>& actual)
{
    ASSERT_TRUE(actual) << name << ": " << actual.error().message();
    // Binary mode keeps line feeds untranslated, so the comparison is byte for byte. A golden file
    // that cannot be opened reads as empty text, and the comparison then fails.
    std::ifstream file(golden_path(name), std::ios::binary);
    std::stringstream expected;
    expected << file.rdbuf();
    // On a mismatch the real output is left in the working directory of the test run, for example
    // as plan_result.txt.actual, ready to be compared with the golden file.
    if (*actual != expected.str())
        std::ofstream(name + ".actual", std::ios::binary) << *actual;
    EXPECT_EQ(*actual, expected.str()) << name;
}

TEST(ResultPayloads, Layouts)
{
    // The first comment gathers characters that need care in JSON: a line feed, a control
    // character, quotes, a backslash, 0x7f and Polish letters. The second annotation has no
    // comment and a pattern target with two ranges, each 11 long like "kary umowne".
    AnnotateResultData annotations{
        "2 annotations",
        {
            {"3f0c2b1e-8d4a-4c7e-9b2f-1a6d5e4c3b2a", "#ef4444", "Line one\nline two \u001f \"quoted\" \\ \x7f zażółć",
             RangeTarget{0, 12}},
            {"7a9e8d6c-5b4a-4f3e-8d2c-1b0a9f8e7d6c", "#eab308", std::nullopt,
             PatternTarget{"kary umowne", true, {{10, 21}, {40, 51}}}},
        },
        false};
    expect_golden("annotations_result.txt", result_text(kAnnotationsPrefix, annotations));

    AssessResultData assessment{"yellow", "Two risks", {}, "contract"};
    // The two findings cover the optional members both ways: one has an advice text and a target,
    // the other has neither.
    assessment.findings.push_back({"Penalty uncapped", "high", "Add a cap", PatternTarget{"kary", false, {{3, 7}}}});
    assessment.findings.push_back({"Late notice", "info", std::nullopt, std::nullopt});
    expect_golden("traffic_light_result.txt", result_text(kTrafficLightPrefix, assessment));
    expect_golden("traffic_light_result_no_category.txt",
                  result_text(kTrafficLightPrefix, AssessResultData{"green", "Fine", {}, std::nullopt}));

    // The figures 1 and 2 are set by hand before the markers are added. They have to agree with
    // the list below, where one of two markers has true as its last member, and with the sentence
    // passed along with the payload.
    MarkersResultData markers{{}, "Review", 1, 2};
    markers.markers.push_back({"m-1", "termin płatności", "#22c55e", "green", "OK", "payments", "assessment", true});
    markers.markers.push_back({"m-2", "missing", "#eab308", std::nullopt, "Not found", std::nullopt, "annotation", false});
    expect_golden("markers_result.txt",
                  result_text(kMarkersPrefix, markers, "\n\nApplied 1 marker(s). 1 could not be matched to document text."));
    expect_golden("markers_result_no_label.txt",
                  result_text(kMarkersPrefix, MarkersResultData{{}, std::nullopt, 0, 0}, "\n\nApplied 0 marker(s)."));
    expect_golden("clear_markers_result.txt",
                  result_text(kClearMarkersPrefix, ClearMarkersResultData{"all"}, "\n\nCleared all markers."));

    // The times are fixed strings, so the golden text does not depend on the clock.
    PlanResultData plan{std::nullopt, {}, 0, "2026-12-15T16:00:00.123+00:00", std::nullopt};
    plan.steps.push_back({"step_1", "Read the contract", PlanStepStatus::Pending, std::nullopt});
    plan.steps.push_back({"step_2", "Summarise", PlanStepStatus::InProgress, std::nullopt});
    expect_golden("plan_result_no_title.txt", result_text(kPlanPrefix, plan));
    // The same plan is filled in further and written again, so the version without a title has to
    // be compared before these lines run.
    plan.title = "Review";
    plan.steps[0].status = PlanStepStatus::Completed;
    plan.steps[0].result = "Done";
    plan.steps[1].status = PlanStepStatus::Skipped;
    plan.completed_at = "2026-12-15T16:05:00+00:00";
    expect_golden("plan_result.txt", result_text(kPlanPrefix, plan));

    // Covers each kind of change in its variants: an update with just a status or just a result,
    // an add with and without a step id, and a remove.
    UpdatePlanInput update{"msg-1",
                           {UpdateStep{"step_1", "completed", std::nullopt}, UpdateStep{"step_2", std::nullopt, "Half"},
                            AddStep{"step_2", "Check dates"}, AddStep{std::nullopt, "Ask the user"}, RemoveStep{"step_3"}}};
    expect_golden("plan_update.txt", result_text(kPlanUpdatePrefix, update));
    expect_golden("plan_update_no_message_id.txt",
                  result_text(kPlanUpdatePrefix, UpdatePlanInput{std::nullopt, {RemoveStep{"step_1"}}}));

    // The status is left at its default here, while the payload without a context names Pending
    // explicitly. One option has a description and the other none, and the value "a" after the
    // list is the first option's id.
    ChoiceResultData choice;
    choice.context = "Two readings of clause 4";
    choice.prompts.push_back(UserPromptDef{"reading",
                                           "Which reading applies?",
                                           "choice",
                                           std::vector<PromptOption>{{"a", "Strict", "Penalties apply at once"},
                                                                     {"b", "Lenient", std::nullopt}},
                                           "a",
                                           true,
                                           std::nullopt});
    choice.prompts.push_back(UserPromptDef{"note", "Anything else?", "text", std::nullopt, std::nullopt, false, std::nullopt});
    expect_golden("choice_result.txt", result_text(kChoicePrefix, choice));
    expect_golden("choice_result_no_context.txt",
                  result_text(kChoicePrefix, ChoiceResultData{std::nullopt,
                                                              {UserPromptDef{"ok", "Proceed?", "confirm", std::nullopt,
                                                                             std::nullopt, true, std::nullopt}},
                                                              PromptStatus::Pending,
                                                              std::nullopt}));

    expect_golden("edit_review.txt",
                  result_text(kEditReviewPrefix, EditReviewPayload{2, "Replaced 1 occurrence(s) of 'a' \u2192 'b'"}));
    expect_golden("ostrel_result.txt",
                  result_text(kOstrelResultPrefix, OstrelResultPayload{"summary", "text", "Line 1\nLine 2"}));
}

// All records go into one golden file, one compact JSON text per line, so their order here is part
// of what is compared.
TEST(ResultPayloads, RecordsOfTheTurnResult)
{
    const std::vector<DocumentMutation> mutations = {
        ReplaceMutation{"cat", "dog"},  InsertMutation{"Intro\n", "New\n"}, InsertBeforeMutation{"## End", "> "},
        DeleteMutation{"old "},         AppendMutation{"\n\nzażółć"},
    };
    std::string lines;
    for (const auto& mutation : mutations)
        lines += *write_compact(to_json(mutation)) + "\n";
    // ordered_json keeps keys as they were parsed: query, z, a. The plain json type would sort
    // them to a, query, z and change the record.
    lines += *write_compact(to_json(ToolCallRecord{"search_document", nlohmann::ordered_json::parse(R"({"query":"fee","z":1,"a":2})"),
                                                   "Found 1 matches for 'fee':\n\n  L2: fee", false}))
             + "\n";
    // The second list is empty on purpose, which fixes how an empty list is written.
    lines += *write_compact(to_json(MemoryChanges{{"Use formal Polish"}, {}})) + "\n";
    expect_golden("turn_records.txt", lines);
}

// The byte 0xff cannot occur in UTF-8, so no valid JSON text can carry it, and the call has to
// return a failure instead of altered text. The space after \xff also matters to the compiler:
// without it the b of "byte" would be read as another hex digit.
TEST(ResultPayloads, TextThatCannotBeWrittenIsAFailure)
{
    EXPECT_FALSE(result_text(kClearMarkersPrefix, ClearMarkersResultData{"bad \xff byte"}, "\n\nCleared markers."));
}

} // namespace
} // namespace ostrel::chat_tools
