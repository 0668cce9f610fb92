// The readers of the tools' result records: every golden result text of the chat tools reads back
// into the record its writer writes again byte for byte, and hand-written documents show the
// reading rules (counts and index, plan step statuses, targets tagged anywhere, duplicate keys,
// the array form, what may stand around the JSON).

#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "chat_history/tool_result_readers.hpp"

namespace ostrel::testing {
namespace {

using namespace chat_tools;
using chat_history::read_annotate_result;
using chat_history::read_assess_result;
using chat_history::read_clear_markers_result;
using chat_history::read_markers_result;
using chat_history::read_plan_result;

// Checks the readers of tool results from two sides. Golden texts lose their marker and any
// trailing sentence, go through a reader into a record, and are written again by result_text for
// comparison with the file. Hand-written documents go through one table, where refusal_of turns
// readers of different record types into functions with the same signature that yield the error
// message or nothing. Direct field checks complete both, since a text that survives the round trip
// does not prove that each value reached the right field.
std::string golden(const std::string& name)
{
    // Binary mode keeps line endings as stored, which the byte-for-byte comparison needs on
    // platforms that translate them.
    std::ifstream in(std::string(OSTREL_CHAT_TOOLS_FIXTURES) + "/payloads/" + name, std::ios::binary);
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. After a failed open the caller gets an empty text.
    EXPECT_TRUE(in) << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The golden text read after its marker (up to the blank line where the tool adds a sentence),
// written again with the same marker and trailer.
template <class Record>
void expect_round_trip(const std::string& name, std::string_view marker, Result<Record> (*read)(std::string_view),
                       bool has_trailer = false)
{
    const std::string text = golden(name);
    // A fatal assertion leaves just this helper, so the calling test goes on with its next file.
    // The check also ensures that the cut by marker length below removes the marker and nothing
    // else.
    ASSERT_TRUE(text.starts_with(marker)) << name;
    // rest and trailer are views into text, so text must stay alive and unchanged until the end of
    // the function.
    std::string_view rest = std::string_view(text).substr(marker.size());
    std::string_view trailer;
    if (has_trailer) {
        // The first blank line ends the JSON. A text such as {"scope":"all"}, a blank line and
        // "Cleared all markers." splits into the record and a trailer that keeps its two newlines,
        // so the writer can append it unchanged.
        const auto blank = rest.find("\n\n");
        ASSERT_NE(blank, std::string_view::npos) << name;
        // Taken before rest is shortened; in the other order there would be nothing left to cut
        // the trailer from.
        trailer = rest.substr(blank);
        rest = rest.substr(0, blank);
    }
    // The readers refuse anything but white space after the document, so the trailer has to be
    // gone by now.
    auto record = read(rest);
    ASSERT_TRUE(record) << name << ": " << record.error().message();
    auto written = result_text(marker, *record, trailer);
    ASSERT_TRUE(written) << name;
    // Comparing the whole text also covers key order, number format and which optional keys are
    // left out, none of which a comparison of records would show.
    EXPECT_EQ(*written, text) << name;
}

TEST(ToolResultReadersTest, EveryGoldenResultReadsBackIntoTheRecordItsWriterWrites)
{
    expect_round_trip("annotations_result.txt", kAnnotationsPrefix, read_annotate_result);
    expect_round_trip("traffic_light_result.txt", kTrafficLightPrefix, read_assess_result);
    expect_round_trip("traffic_light_result_no_category.txt", kTrafficLightPrefix, read_assess_result);
    // The flag is set for the two kinds of result that carry a sentence after the record, markers
    // and cleared markers; the others end with their JSON.
    expect_round_trip("markers_result.txt", kMarkersPrefix, read_markers_result, true);
    expect_round_trip("markers_result_no_label.txt", kMarkersPrefix, read_markers_result, true);
    expect_round_trip("clear_markers_result.txt", kClearMarkersPrefix, read_clear_markers_result, true);
    expect_round_trip("plan_result.txt", kPlanPrefix, read_plan_result);
    expect_round_trip("plan_result_no_title.txt", kPlanPrefix, read_plan_result);

    // And what was read is what the golden text says, not merely something that writes the same.
    const std::string plan_text = golden("plan_result.txt").substr(kPlanPrefix.size());
    auto plan = read_plan_result(plan_text);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->title, "Review");
    ASSERT_EQ(plan->steps.size(), 2u);
    // Had reader and writer both swapped two statuses, the round trip would still match; naming
    // the expected values here rules that out.
    EXPECT_EQ(plan->steps[0].status, PlanStepStatus::Completed);
    EXPECT_EQ(plan->steps[1].status, PlanStepStatus::Skipped);
    EXPECT_EQ(plan->completed_at, "2026-12-15T16:05:00+00:00");
    auto annotations = read_annotate_result(golden("annotations_result.txt").substr(kAnnotationsPrefix.size()));
    ASSERT_TRUE(annotations);
    ASSERT_EQ(annotations->annotations.size(), 2u);
    EXPECT_EQ(annotations->annotations[0].target, AnnotateResultTarget(RangeTarget{0, 12}));
    // A missing comment is an empty optional, which is distinct from an empty string.
    EXPECT_EQ(annotations->annotations[1].comment, std::nullopt);
}

using AnyReader = std::function<std::optional<std::string>(std::string_view)>;

// The reader's refusal, or none when the text read.
template <class Record>
AnyReader refusal_of(Result<Record> (*read)(std::string_view))
{
    // Captures the function pointer by value, so the returned function stays valid after
    // refusal_of has ended.
    return [read](std::string_view text) -> std::optional<std::string> {
        auto record = read(text);
        if (record)
            return std::nullopt;
        return record.error().message();
    };
}

TEST(ToolResultReadersTest, DocumentsReadByTheRecordRules)
{
    // The table below stores pointers to these five objects, so they must live until the loop over
    // the cases has finished.
    const AnyReader annotate = refusal_of(read_annotate_result);
    const AnyReader assess = refusal_of(read_assess_result);
    const AnyReader markers = refusal_of(read_markers_result);
    const AnyReader clear = refusal_of(read_clear_markers_result);
    const AnyReader plan = refusal_of(read_plan_result);
    // An empty optional under a telling name: as the expected refusal it means that the document
    // is accepted.
    const std::optional<std::string> reads;

    // Puts the target's JSON unchanged into an otherwise valid annotation, so a refusal comes from
    // the target. Keys that the chosen type does not name are ignored: a pattern target may carry
    // a "from" that is a string.
    auto annotation_with_target = [](const std::string& target) {
        return R"({"summary":"s","annotations":[{"id":"a","color":"c","target":)" + target + R"(}],"clear_existing":true})";
    };
    // The index is passed as text so that cases can go past the range of a C++ int: 2147483648 is
    // refused as an i32, while -1 and -2147483648 read.
    auto plan_with = [](const std::string& step, const std::string& index = "0") {
        return R"({"steps":[)" + step + R"(],"current_step_index":)" + index + R"(,"created_at":"t"})";
    };
    // The counts are raw JSON because the spelling decides the message. -1 is an integer out of
    // range, hence "invalid value", while 3.0 and 3e0 are floating point, hence "invalid type".
    // 18446744073709551615 still fits a u64; one more no longer does, is taken as floating point
    // and gets the type message too.
    auto markers_with = [](const std::string& counts) { return R"({"markers":[],)" + counts + "}"; };

    struct Case {
        const AnyReader* reader;
        std::string text;
        std::optional<std::string> refusal;
    };
    // Messages must match exactly. In the array form position decides the field: [[],3,5] puts 3
    // where the label belongs, so it fails as a non-string, while [[],null,3,5] reads. Defaults do
    // not help there either: a step object may omit status and result, but ["s","d"] is refused
    // for having 2 of 4 elements. White space around a document means space, tab, carriage return
    // and newline; a form feed or byte order mark is refused.
    const Case cases[] = {
        // Required and optional keys.
        {&annotate, R"({"summary":"s","annotations":[],"clear_existing":false})", reads},
        {&annotate, R"({"summary":"s","annotations":[]})", "missing field `clear_existing`"},
        {&annotate, R"({"summary":"s","annotations":[{"id":"a","color":"c","comment":null,"target":{"type":"range","from":3,"to":9}}],"clear_existing":false})", reads},
        {&assess, R"({"status":"red","reason":"r","findings":[{"description":"d","severity":"s","target":null}]})", reads},
        {&assess, R"({"status":"red","reason":"r","findings":[{"description":"d"}]})", "missing field `severity`"},
        {&assess, R"({"status":"red","reason":"r","findings":{}})", "invalid type: map, expected a sequence"},
        {&markers, markers_with(R"("label":null,"matched_count":3,"total_count":5)"), reads},
        {&markers, markers_with(R"("label":7,"matched_count":3,"total_count":5)"), "invalid type: integer `7`, expected a string"},
        {&markers, R"({"markers":[{"id":"m","text_match":"t","color":"c","comment":"k","semantics":"s"}],"matched_count":0,"total_count":0})", "missing field `matched`"},
        {&clear, R"({"scope":"all"})", reads},
        {&clear, R"({})", "missing field `scope`"},
        {&clear, R"("all")", "invalid type: string \"all\", expected struct ClearMarkersResultData"},
        // Targets: `type` anywhere, names the keys that must stand beside it.
        {&annotate, annotation_with_target(R"({"from":3,"to":9,"type":"range"})"), reads},
        {&annotate, annotation_with_target(R"({"from":3,"type":"range","to":9})"), reads},
        {&annotate, annotation_with_target(R"({"type":"range","from":3})"), "missing field `to`"},
        {&annotate, annotation_with_target(R"({"type":"box","from":3,"to":9})"), "unknown variant `box`, expected `range` or `pattern`"},
        {&annotate, annotation_with_target(R"({"from":3,"to":9})"), "missing field `type`"},
        {&annotate, annotation_with_target(R"({"type":"range","from":3,"to":9,"type":"range"})"), "duplicate field `type`"},
        {&annotate, annotation_with_target(R"({"type":"pattern","pattern":"p","match_all":false,"matches":[{"from":1,"to":2}],"from":"x"})"), reads},
        {&annotate, annotation_with_target(R"({"type":"pattern","pattern":"p","matches":[]})"), "missing field `match_all`"},
        {&annotate, annotation_with_target(R"(["range",3,9])"), "invalid type: sequence, expected internally tagged enum AnnotateResultTarget"},
        // Counts and the index.
        {&markers, markers_with(R"("matched_count":18446744073709551615,"total_count":0)"), reads},
        {&markers, markers_with(R"("matched_count":-1,"total_count":5)"), "invalid value: integer `-1`, expected u64"},
        {&markers, markers_with(R"("matched_count":3.0,"total_count":5)"), "invalid type: floating point `3.0`, expected u64"},
        {&markers, markers_with(R"("matched_count":3e0,"total_count":5)"), "invalid type: floating point `3.0`, expected u64"},
        {&markers, markers_with(R"("matched_count":18446744073709551616,"total_count":5)"), "invalid type: floating point `1.8446744073709552e19`, expected u64"},
        {&markers, markers_with(R"("matched_count":"3","total_count":5)"), "invalid type: string \"3\", expected u64"},
        {&plan, plan_with(R"({"id":"s","description":"d"})", "-1"), reads},
        {&plan, plan_with(R"({"id":"s","description":"d"})", "-2147483648"), reads},
        {&plan, plan_with(R"({"id":"s","description":"d"})", "2147483648"), "invalid value: integer `2147483648`, expected i32"},
        // Step statuses.
        {&plan, plan_with(R"({"id":"s","description":"d","status":"in_progress"})"), reads},
        {&plan, plan_with(R"({"id":"s","description":"d","status":"done"})"), "unknown variant `done`, expected one of `pending`, `in_progress`, `completed`, `skipped`"},
        {&plan, plan_with(R"({"id":"s","description":"d","status":"Completed"})"), "unknown variant `Completed`, expected one of `pending`, `in_progress`, `completed`, `skipped`"},
        {&plan, plan_with(R"({"id":"s","description":"d","status":null})"), "invalid type: null, expected a string"},
        {&plan, R"({"steps":[],"current_step_index":0})", "missing field `created_at`"},
        // Duplicate keys: the record's own fail, any other may stand twice, at any depth.
        {&markers, markers_with(R"("note":1,"note":{"x":1,"x":2},"matched_count":3,"total_count":5)"), reads},
        {&markers, markers_with(R"("matched_count":3,"total_count":5,"matched_count":3)"), "duplicate field `matched_count`"},
        {&plan, plan_with(R"({"id":"s","description":"d","id":"t"})"), "duplicate field `id`"},
        {&plan, plan_with(R"({"id":"s","description":"d","note":1,"note":2})"), reads},
        // The array form: all fields in declared order, no more and no fewer.
        {&clear, R"(["all"])", reads},
        {&clear, R"([])", "invalid length 0, expected struct ClearMarkersResultData with 1 elements"},
        {&clear, R"(["all","extra"])", "invalid length 2, expected fewer elements in array"},
        {&markers, R"([[],null,3,5])", reads},
        {&markers, R"([[],3,5])", "invalid type: integer `3`, expected a string"},
        {&plan, R"({"steps":[["s","d","completed",null]],"current_step_index":0,"created_at":"t"})", reads},
        {&plan, R"({"steps":[["s","d"]],"current_step_index":0,"created_at":"t"})", "invalid length 2, expected struct PlanStep with 4 elements"},
        // Only white space around the document.
        {&clear, " \t\r\n{\"scope\":\"all\"}\n \r\t", reads},
        {&clear, R"({"scope":"all"} trailing)", "trailing characters at line 1 column 19"},
        {&clear, R"({"scope":"all"}{})", "trailing characters at line 1 column 16"},
        {&clear, "\xEF\xBB\xBF{\"scope\":\"all\"}", "expected value at line 1 column 1"},
        {&clear, "\f{\"scope\":\"all\"}", "expected value at line 1 column 1"},
        {&clear, "", "EOF while parsing a value at line 1 column 0"},
    };
    // Comparing optionals catches both directions: a document that reads though a refusal was
    // expected, and one refused though it should read. The text is printed because the cases have
    // no names.
    for (const auto& test_case : cases)
        EXPECT_EQ((*test_case.reader)(test_case.text), test_case.refusal) << test_case.text;
}

TEST(ToolResultReadersTest, WhatAbsentAndNullMean)
{
    // Leaves out title and status, and gives result and completed_at as null. Absent and null come
    // to the same for the optional fields, but an absent status means Pending, whereas the table
    // above shows a null status being refused.
    auto plan = read_plan_result(R"({"steps":[{"id":"s","description":"d","result":null}],"current_step_index":2,"created_at":"t","completed_at":null})");
    ASSERT_TRUE(plan) << plan.error().message();
    // Compares the whole record, so a field filled by mistake fails too. The index 2 is kept
    // although there is one step: the reader does not check it against the list.
    EXPECT_EQ(*plan, (PlanResultData{.title = {},
                                     .steps = {PlanStep{.id = "s", .description = "d", .status = PlanStepStatus::Pending, .result = {}}},
                                     .current_step_index = 2,
                                     .created_at = "t",
                                     .completed_at = {}}));
    // The counts disagree on purpose, with 9 matched of 1 in total and a single marker listed.
    // They are taken as written, neither recomputed from the list nor compared with each other.
    auto markers = read_markers_result(R"({"markers":[{"id":"m","text_match":"t","color":"c","status":null,"comment":"k","category":"x","semantics":"s","matched":true}],"label":null,"matched_count":9,"total_count":1})");
    ASSERT_TRUE(markers) << markers.error().message();
    EXPECT_EQ(markers->label, std::nullopt);
    EXPECT_EQ(markers->matched_count, 9u);
    // at() throws on an empty list, so a lost marker shows up as a test failure instead of a read
    // past the end.
    EXPECT_EQ(markers->markers.at(0).status, std::nullopt);
    EXPECT_EQ(markers->markers.at(0).category, "x");
}

} // namespace
} // namespace ostrel::testing
