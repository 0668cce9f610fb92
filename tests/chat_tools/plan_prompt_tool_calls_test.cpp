// The plan and user-prompt tools as the chat turn calls them: rows of (tool, JSON input,
// expected text with the creation time shown as <t>, is_error). None of them may change the
// working copy or record a mutation.

#include <regex>

#include <gtest/gtest.h>

#include "chat_tools/plan_tools.hpp"
#include "chat_tools/tool_call_turn.hpp"

namespace ostrel::chat_tools {
namespace {

using namespace std::chrono;
using testing::ToolCallTurn;

// Sends tool calls through a ToolCallTurn and compares the whole answer text along with the error
// flag. The table test gives each row a fresh turn and masks the creation time, which changes from
// run to run. The stamp is then tested separately: once against clock readings taken around two
// calls, and once by passing fixed instants straight to create_plan. The long inputs for the size
// limits and their expected answers come from paired helpers, so a change to one of a pair usually
// needs the same change in the other.
const std::string kDocument = "# Contract\n\nThe fee is due.";

// Group 1 holds the stamp itself, which the clock test takes out and parses. It matches any text
// up to the next quote, so masking proves nothing about the stamp's form. The j delimiter is
// needed because the pattern contains a parenthesis followed by a quote, which would end a plain
// raw string.
const std::regex kCreatedAt(R"j("created_at":"([^"]*)")j");

// A text without a creation time comes back unchanged, so error messages and the answers of the
// other tools can go through here too.
std::string masked(const std::string& text) { return std::regex_replace(text, kCreatedAt, R"j("created_at":"<t>")j"); }

// The input and text are std::string because some rows join them from helper results at run time.
// The name appears in the failure message of each check, as the rows share one loop.
struct CallRow {
    const char* name;
    const char* tool;
    std::string input;
    std::string text;
    bool is_error;
};

// n steps "s1".."sn" as input, and the steps the plan makes of them.
std::string step_texts(int n)
{
    std::string out;
    // The comma goes in front of each item except the first, so n = 2 gives ["s1","s2"] and n = 0
    // would give []. The std::string is needed because two plain literals cannot be added.
    for (int i = 1; i <= n; ++i)
        out += (i > 1 ? "," : "") + std::string("\"s") + std::to_string(i) + "\"";
    return "[" + out + "]";
}

// Must stay in step with step_texts: text "sN" becomes id "step_N", counted from 1, and each new
// step is pending.
std::string plan_steps(int n)
{
    std::string out;
    for (int i = 1; i <= n; ++i)
        out += (i > 1 ? "," : "") + std::string(R"j({"id":"step_)j") + std::to_string(i) + R"j(","description":"s)j" +
               std::to_string(i) + R"j(","status":"pending"})j";
    return "[" + out + "]";
}

// n text prompts "p1".."pn".
std::string text_prompts(int n)
{
    std::string out;
    for (int i = 1; i <= n; ++i)
        out += (i > 1 ? "," : "") + std::string(R"j({"id":"p)j") + std::to_string(i) + R"j(","question":"Q","type":"text"})j";
    // The opening bracket must remain the first character, because the row with six prompts cuts
    // it off with substr(1) to put a prompt of its own in front of the five.
    return "[" + out + "]";
}

// Differs from text_prompts only in "required":true, the default that the reader fills in when the
// input leaves the key out.
std::string written_text_prompts(int n)
{
    std::string out;
    for (int i = 1; i <= n; ++i)
        out += (i > 1 ? "," : "") + std::string(R"j({"id":"p)j") + std::to_string(i) +
               R"j(","question":"Q","type":"text","required":true})j";
    return "[" + out + "]";
}

// The status is pasted in without JSON escaping, so it must not contain quotes or backslashes.
std::string update_with_status(const char* status)
{
    return std::string(R"j({"updates":[{"action":"update_step","step_id":"step_1","status":")j") + status + "\"}]}";
}

// A successful call answers with a prefix and compact JSON: PLAN_RESULT:, PLAN_UPDATE: or
// AGENT_STOP:CHOICE_RESULT:. A refused call answers with the bare reason and the error flag, and
// input that cannot be read gives "Invalid input: " followed by the reader's message.
TEST(PlanPromptToolCalls, Rows)
{
    // Starts with the quote that closes the status, so a row supplies only "Invalid status 'done"
    // in front of it.
    const std::string bad_status_tail = "'. Must be pending, in_progress, completed, or skipped";
    const std::vector<CallRow> rows = {
        {"a plan of one step with a title", "create_plan", R"j({"title":"Review","steps":["Read the contract"]})j",
         R"j(PLAN_RESULT:{"title":"Review","steps":[{"id":"step_1","description":"Read the contract","status":"pending"}],)j"
         R"j("current_step_index":0,"created_at":"<t>"})j",
         false},
        {"ten steps, no title", "create_plan", R"j({"steps":)j" + step_texts(10) + "}",
         "PLAN_RESULT:{\"steps\":" + plan_steps(10) + R"j(,"current_step_index":0,"created_at":"<t>"})j", false},
        {"step texts are taken unchanged, blank ones included", "create_plan",
         R"j({"title":null,"steps":["  ","", " a\tb "]})j",
         R"j(PLAN_RESULT:{"steps":[{"id":"step_1","description":"  ","status":"pending"},{"id":"step_2",)j"
         R"j("description":"","status":"pending"},{"id":"step_3","description":" a\tb ","status":"pending"}],)j"
         R"j("current_step_index":0,"created_at":"<t>"})j",
         false},
        {"no steps", "create_plan", R"j({"steps":[]})j", "At least one step is required", true},
        {"eleven steps", "create_plan", R"j({"steps":)j" + step_texts(11) + "}", "Maximum 10 steps allowed", true},
        {"unreadable plan", "create_plan", R"j({"title":"T"})j", "Invalid input: missing field `steps`", true},

        {"each update kind with its optional fields, echoed as read", "update_plan",
         R"j({"updates":[{"status":"completed","result":"Done","step_id":"step_1","action":"update_step"},)j"
         R"j({"action":"add_step","description":"Check dates","after_step_id":"step_1"},)j"
         R"j({"action":"remove_step","step_id":"step_9"}],"plan_message_id":"msg-1"})j",
         R"j(PLAN_UPDATE:{"plan_message_id":"msg-1","updates":[{"action":"update_step","step_id":"step_1",)j"
         R"j("status":"completed","result":"Done"},{"action":"add_step","after_step_id":"step_1",)j"
         R"j("description":"Check dates"},{"action":"remove_step","step_id":"step_9"}]})j",
         false},
        {"each update kind without its optional fields", "update_plan",
         R"j({"updates":[{"action":"update_step","step_id":"x"},{"action":"add_step","description":"New"}]})j",
         R"j(PLAN_UPDATE:{"updates":[{"action":"update_step","step_id":"x"},{"action":"add_step","description":"New"}]})j",
         false},
        {"a result without a status", "update_plan",
         R"j({"updates":[{"action":"update_step","step_id":"step_2","result":"Half"}]})j",
         R"j(PLAN_UPDATE:{"updates":[{"action":"update_step","step_id":"step_2","result":"Half"}]})j", false},
        {"status pending", "update_plan", update_with_status("pending"),
         R"j(PLAN_UPDATE:{"updates":[{"action":"update_step","step_id":"step_1","status":"pending"}]})j", false},
        {"status in_progress", "update_plan", update_with_status("in_progress"),
         R"j(PLAN_UPDATE:{"updates":[{"action":"update_step","step_id":"step_1","status":"in_progress"}]})j", false},
        {"status completed", "update_plan", update_with_status("completed"),
         R"j(PLAN_UPDATE:{"updates":[{"action":"update_step","step_id":"step_1","status":"completed"}]})j", false},
        {"status skipped", "update_plan", update_with_status("skipped"),
         R"j(PLAN_UPDATE:{"updates":[{"action":"update_step","step_id":"step_1","status":"skipped"}]})j", false},
        {"status done", "update_plan", update_with_status("done"), "Invalid status 'done" + bad_status_tail, true},
        {"status words are exact", "update_plan", update_with_status("Completed"),
         "Invalid status 'Completed" + bad_status_tail, true},
        {"status words are untrimmed", "update_plan", update_with_status(" pending"),
         "Invalid status ' pending" + bad_status_tail, true},
        {"a blank new step", "update_plan", R"j({"updates":[{"action":"add_step","description":" \t\u00a0\n"}]})j",
         "Step description cannot be empty", true},
        {"an empty new step", "update_plan", R"j({"updates":[{"action":"add_step","description":""}]})j",
         "Step description cannot be empty", true},
        {"the second update fails: only the failure is given", "update_plan",
         R"j({"updates":[{"action":"remove_step","step_id":"step_1"},{"action":"update_step","step_id":"step_2",)j"
         R"j("status":"finished"},{"action":"add_step","description":""}]})j",
         "Invalid status 'finished" + bad_status_tail, true},
        {"no updates", "update_plan", R"j({"updates":[],"plan_message_id":"m"})j", "At least one update is required",
         true},
        {"unreadable update", "update_plan", R"j({"updates":[{"action":"rename_step","step_id":"step_1"}]})j",
         "Invalid input: unknown variant `rename_step`, expected one of `update_step`, `add_step`, `remove_step`", true},

        {"a choice with options, and a text prompt with context", "prompt_user",
         R"j({"context":"Two \"readings\"\nof clause 4","prompts":[{"id":"reading","question":"Which?","type":"choice",)j"
         R"j("options":[{"value":"a","label":"Strict","description":"At once"},{"value":"b","label":"Lenient"}],)j"
         R"j("default":"a"},{"id":"note","question":"Anything else?","type":"text","required":false}]})j",
         R"j(AGENT_STOP:CHOICE_RESULT:{"context":"Two \"readings\"\nof clause 4","prompts":[{"id":"reading",)j"
         R"j("question":"Which?","type":"choice","options":[{"value":"a","label":"Strict","description":"At once"},)j"
         R"j({"value":"b","label":"Lenient"}],"default":"a","required":true},{"id":"note","question":"Anything else?",)j"
         R"j("type":"text","required":false}],"status":"pending"})j",
         false},
        {"a confirmation; a text prompt keeps an empty options list", "prompt_user",
         R"j({"prompts":[{"id":"ok","question":"Proceed?","type":"confirm","default":"yes"},)j"
         R"j({"id":"t","question":"Why?","type":"text","options":[]}]})j",
         R"j(AGENT_STOP:CHOICE_RESULT:{"prompts":[{"id":"ok","question":"Proceed?","type":"confirm","default":"yes",)j"
         R"j("required":true},{"id":"t","question":"Why?","type":"text","options":[],"required":true}],)j"
         R"j("status":"pending"})j",
         false},
        {"five prompts", "prompt_user", R"j({"prompts":)j" + text_prompts(5) + "}",
         "AGENT_STOP:CHOICE_RESULT:{\"prompts\":" + written_text_prompts(5) + R"j(,"status":"pending"})j", false},
        {"six prompts are refused before any type is examined", "prompt_user",
         R"j({"prompts":[{"id":"x","question":"Q","type":"Choice"},)j" + text_prompts(5).substr(1) + "}",
         "Maximum 5 prompts allowed", true},
        {"no prompts", "prompt_user", R"j({"prompts":[]})j", "At least one prompt is required", true},
        {"prompt types are exact", "prompt_user", R"j({"prompts":[{"id":"x","question":"Q","type":"Choice"}]})j",
         "Invalid prompt type 'Choice'. Must be choice, text, or confirm", true},
        {"a choice without options", "prompt_user", R"j({"prompts":[{"id":"pick","question":"Q","type":"choice"}]})j",
         "Prompt 'pick' is type 'choice' but has no options", true},
        {"a choice with null options", "prompt_user",
         R"j({"prompts":[{"id":"pick","question":"Q","type":"choice","options":null}]})j",
         "Prompt 'pick' is type 'choice' but has no options", true},
        {"a choice with an empty options list offers nothing to choose", "prompt_user",
         R"j({"prompts":[{"id":"ok","question":"Q","type":"text"},{"id":"pick","question":"Q","type":"choice",)j"
         R"j("options":[]}]})j",
         "Prompt 'pick' is type 'choice' but has no options", true},
        {"the first faulty prompt is named", "prompt_user",
         R"j({"prompts":[{"id":"a","question":"Q","type":"choice"},{"id":"b","question":"Q","type":"yes/no"}]})j",
         "Prompt 'a' is type 'choice' but has no options", true},
        {"unreadable prompt", "prompt_user",
         R"j({"prompts":[{"id":"a","question":"Q","type":"choice","options":["Yes","No"]}]})j",
         R"j(Invalid input: invalid type: string "Yes", expected struct PromptOption)j", true},
    };
    for (const auto& row : rows) {
        // A new turn for each row keeps one call from affecting the next.
        ToolCallTurn turn(kDocument);
        const auto outcome = turn.call(row.tool, row.input);
        EXPECT_EQ(masked(outcome.text), row.text) << row.name;
        EXPECT_EQ(outcome.is_error, row.is_error) << row.name;
        EXPECT_FALSE(outcome.image) << row.name;
        // This and the next check cover different things: a mutation could be reported without
        // touching the copy, or the copy changed without a report. Both are made for refused calls
        // as well.
        EXPECT_TRUE(outcome.mutations.empty()) << row.name;
        EXPECT_EQ(turn.working_copy.content, kDocument) << row.name;
    }
}

// Both calls use the same turn, so equal masked texts also show that step numbering starts again
// at step_1 for the second plan.
TEST(PlanPromptToolCalls, PlansAreStampedWithTheTimeOfTheCall)
{
    // Two calls with the same input differ only in the stamp, which is the clock's time in UTC.
    ToolCallTurn turn(kDocument);
    const auto before = time_point_cast<nanoseconds>(system_clock::now());
    const auto first = turn.call("create_plan", R"j({"steps":["a","b"]})j");
    const auto second = turn.call("create_plan", R"j({"steps":["a","b"]})j");
    const auto after = time_point_cast<nanoseconds>(system_clock::now());
    EXPECT_EQ(masked(first.text), masked(second.text));
    for (const auto* outcome : {&first, &second}) {
        // The match refers into the searched string, so the search runs on outcome->text itself,
        // which outlives it, and not on a temporary copy.
        std::smatch stamp;
        ASSERT_TRUE(std::regex_search(outcome->text, stamp, kCreatedAt)) << outcome->text;
        // regex_match has to cover the entire stamp, so a two-digit fraction such as ".12" or a
        // closing "Z" in place of the offset fails.
        EXPECT_TRUE(std::regex_match(stamp[1].str(),
                                     std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)")))
            << stamp[1];
        const auto parsed = parse_rfc3339(stamp[1].str());
        ASSERT_TRUE(parsed) << stamp[1];
        // The bounds are inclusive because two clock readings can be equal. The stamp has to keep
        // the clock's precision: with a reading of .123456 beforehand, a stamp cut to .123 would
        // lie before it and fail.
        EXPECT_LE(before, *parsed);
        EXPECT_LE(*parsed, after);
    }
}

TEST(PlanPromptToolCalls, CreationTimeForm)
{
    // The fraction takes 3, 6 or 9 digits, the fewest that hold the instant, and none when it is
    // zero; the offset is always written "+00:00".
    const UtcTime base = sys_days{year{2026} / 12 / 15} + hours{16};
    // 123456780 ns needs all nine digits, final zero included, since six would lose the last 780
    // ns; 100 µs needs six, as three would show .000. The last row lies 1 ms before the epoch,
    // where the count is negative: the second must be rounded down to 23:59:59 with .999 left
    // over, not towards zero, which would give midnight of 1970.
    const std::pair<UtcTime, const char*> rows[] = {
        {base, "2026-12-15T16:00:00+00:00"},
        {base + milliseconds{120}, "2026-12-15T16:00:00.120+00:00"},
        {base + microseconds{100}, "2026-12-15T16:00:00.000100+00:00"},
        {base + microseconds{123456}, "2026-12-15T16:00:00.123456+00:00"},
        {base + nanoseconds{1}, "2026-12-15T16:00:00.000000001+00:00"},
        {base + nanoseconds{123456780}, "2026-12-15T16:00:00.123456780+00:00"},
        {sys_days{year{1969} / 12 / 31} + hours{23} + minutes{59} + seconds{59} + milliseconds{999},
         "1969-12-31T23:59:59.999+00:00"},
    };
    for (const auto& [instant, expected] : rows) {
        // Calling the tool function directly lets the row choose the instant, so nothing depends
        // on the clock.
        const auto result = create_plan(nlohmann::ordered_json::parse(R"j({"steps":["a"]})j"), instant);
        // The stamp is compared unmasked here. It is the last field, so only a quote and a brace
        // follow it.
        EXPECT_EQ(result.text, std::string(R"j(PLAN_RESULT:{"steps":[{"id":"step_1","description":"a","status":)j"
                                           R"j("pending"}],"current_step_index":0,"created_at":")j") +
                                   expected + "\"}")
            << expected;
    }
}

} // namespace
} // namespace ostrel::chat_tools
