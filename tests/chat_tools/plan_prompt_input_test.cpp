// The readers of the plan and user-prompt inputs: rows of (input, what was read or the message).
// A plan update and a prompt are shown as their result records write them (absent fields left
// out, so a prompt without options has no "options" key while an empty list shows as []); the
// top-level records show every field, nothing shown as null.

#include <gtest/gtest.h>

#include "chat_tools/plan_input.hpp"
#include "chat_tools/prompt_input.hpp"

namespace ostrel::chat_tools {
namespace {

using nlohmann::ordered_json;

// Parses each row's input as JSON, hands it to one of three readers and compares a single text:
// the record as compact JSON when the read succeeds, the error's message when it fails. check_rows
// does this for all three tests, and the type the reader returns selects the show overload that
// turns the record into JSON. Because whole texts are compared, key order counts, so records are
// built as ordered_json, which keeps keys in the order they were added.
struct ReadRow {
    const char* input;
    const char* expected; // the record as shown below, or the reader's message
};

// An absent text becomes JSON null, so a row can tell a missing title (null) from an empty one
// (""). Wrapping the first branch in ordered_json gives the conditional one type, to which nullptr
// converts.
ordered_json optional_text(const std::optional<std::string>& text) { return text ? ordered_json(*text) : nullptr; }

// The keys come out as title, then steps, whatever their order in the input:
// {"steps":["a"],"title":null} is shown with the title first.
ordered_json show(const CreatePlanInput& input) { return {{"title", optional_text(input.title)}, {"steps", input.steps}}; }

ordered_json show(const UpdatePlanInput& input)
{
    // Only "updates" is taken from the written record. The id is read from the input instead,
    // because the written form drops it when absent and the rows expect an explicit null.
    ordered_json written = to_json(input);
    return {{"plan_message_id", optional_text(input.plan_message_id)}, {"updates", written["updates"]}};
}

// The prompts are written by way of the result record that the prompt tool answers with. The other
// members of that record stay at their defaults and do not matter, since only its "prompts" key is
// copied out.
ordered_json show(const PromptUserInput& input)
{
    ordered_json written = to_json(ChoiceResultData{.prompts = input.prompts});
    return {{"prompts", written["prompts"]}, {"context", optional_text(input.context)}};
}

// Read may be any callable whose result tests true on success, dereferences to the record and
// otherwise offers error().message(). A show overload for a further record type must be declared
// above this template, because ordinary name lookup for the call stops at this point.
template <class Read>
void check_rows(const std::vector<ReadRow>& rows, Read read)
{
    for (const auto& row : rows) {
        // The input has to be well-formed JSON: parse throws on a syntax error, which ends the
        // test before the reader is reached. Rows can therefore test wrong shapes, not broken
        // syntax.
        auto record = read(ordered_json::parse(row.input));
        // A mismatch does not stop the loop, so one run reports all the differing rows, each
        // identified by its input. dump() without arguments writes no spaces between tokens, so
        // the expected texts have none either.
        EXPECT_EQ(record ? show(*record).dump() : record.error().message(), row.expected) << row.input;
    }
}

// The reader judges shape alone: an empty list and blank steps are read without complaint, and the
// tool applies its own limits later. In the row with two faults the title comes first in the text,
// yet 2.5 is reported because "steps" sorts before "title".
TEST(PlanPromptInput, CreatePlan)
{
    check_rows(
        {
            {R"({"steps":[]})", R"({"title":null,"steps":[]})"},
            {R"({"steps":["a","  ",""],"title":null,"note":{"x":1}})", R"({"title":null,"steps":["a","  ",""]})"},
            {R"({"title":"T","steps":["one"]})", R"({"title":"T","steps":["one"]})"},
            {R"({})", "missing field `steps`"},
            {R"({"title":"T"})", "missing field `steps`"},
            {R"({"title":5,"steps":["a"]})", "invalid type: integer `5`, expected a string"},
            {R"({"steps":"read it"})", R"(invalid type: string "read it", expected a sequence)"},
            {R"({"steps":null})", "invalid type: null, expected a sequence"},
            {R"({"steps":["a",null]})", "invalid type: null, expected a string"},
            {R"({"steps":["a",{"text":"b"}]})", "invalid type: map, expected a string"},
            // Of two faults the one under the smaller key is named.
            {R"({"title":[1],"steps":[2.5]})", "invalid type: floating point `2.5`, expected a string"},
            {R"(["a"])", "invalid type: sequence, expected struct CreatePlanInput"},
        },
        deserialize_create_plan_input);
}

// Status words are not checked at this stage, so "done" is read like any other string. Written
// updates have a fixed key order with the action first, and a key belonging to another kind is
// dropped: the "status" on remove_step disappears. In the row with three updates, the missing
// description in the second is reported and the wrong step_id in the third is not.
TEST(PlanPromptInput, UpdatePlan)
{
    check_rows(
        {
            {R"({"updates":[]})", R"({"plan_message_id":null,"updates":[]})"},
            // Each kind with and without its optional fields; the tag stands anywhere, keys no
            // field names are skipped, null optional fields are absent.
            {R"({"plan_message_id":"m1","note":"x","updates":[{"step_id":"step_1","action":"update_step"},)"
             R"({"result":"r","status":"done","step_id":"step_2","action":"update_step"},)"
             R"({"action":"update_step","step_id":"s","status":null,"result":null},)"
             R"({"description":"d","action":"add_step","position":3},)"
             R"({"after_step_id":"step_1","description":"","action":"add_step"},)"
             R"({"action":"remove_step","step_id":"step_3","status":"x"}]})",
             R"({"plan_message_id":"m1","updates":[{"action":"update_step","step_id":"step_1"},)"
             R"({"action":"update_step","step_id":"step_2","status":"done","result":"r"},)"
             R"({"action":"update_step","step_id":"s"},{"action":"add_step","description":"d"},)"
             R"({"action":"add_step","after_step_id":"step_1","description":""},)"
             R"({"action":"remove_step","step_id":"step_3"}]})"},
            {R"({"plan_message_id":null,"updates":[{"action":"remove_step","step_id":"a"}]})",
             R"({"plan_message_id":null,"updates":[{"action":"remove_step","step_id":"a"}]})"},
            {R"({})", "missing field `updates`"},
            {R"({"plan_message_id":5,"updates":[]})", "invalid type: integer `5`, expected a string"},
            {R"({"updates":{"action":"remove_step"}})", "invalid type: map, expected a sequence"},
            {R"({"updates":[{"step_id":"step_1"}]})", "missing field `action`"},
            {R"({"updates":[{"action":7,"step_id":"step_1"}]})", "invalid type: integer `7`, expected variant identifier"},
            {R"({"updates":[{"action":"rename_step"}]})",
             "unknown variant `rename_step`, expected one of `update_step`, `add_step`, `remove_step`"},
            {R"({"updates":[{"action":"Update_Step","step_id":"s"}]})",
             "unknown variant `Update_Step`, expected one of `update_step`, `add_step`, `remove_step`"},
            {R"({"updates":[{"action":"update_step","status":"completed"}]})", "missing field `step_id`"},
            {R"({"updates":[{"action":"add_step","after_step_id":"step_1"}]})", "missing field `description`"},
            {R"({"updates":[{"action":"remove_step"}]})", "missing field `step_id`"},
            {R"({"updates":[{"action":"update_step","step_id":null}]})", "invalid type: null, expected a string"},
            {R"({"updates":[{"action":"add_step","description":true}]})",
             "invalid type: boolean `true`, expected a string"},
            // A bad value before a missing field; the second of three updates fails the whole read.
            {R"({"updates":[{"action":"update_step","result":1.5}]})",
             "invalid type: floating point `1.5`, expected a string"},
            {R"({"updates":[{"action":"remove_step","step_id":"a"},{"action":"add_step"},)"
             R"({"action":"remove_step","step_id":3}]})",
             "missing field `description`"},
            {R"({"updates":["remove_step"]})", R"(invalid type: string "remove_step", expected internally tagged enum PlanUpdate)"},
            {R"("updates")", R"(invalid type: string "updates", expected struct UpdatePlanInput)"},
        },
        deserialize_update_plan_input);
}

// The type is read as free text, so "anything" passes here. Null means absent for options, default
// and context, but not for required: leaving that key out gives true, while null is an error. A
// prompt with only a question and a default of 7 lacks its id and type, yet the message names the
// 7, as a wrong value is reported before a missing field. Prompts given as a string of JSON are
// not unpacked.
TEST(PlanPromptInput, PromptUser)
{
    check_rows(
        {
            {R"({"prompts":[]})", R"({"prompts":[],"context":null})"},
            // Defaults: required true; no options key stays apart from an empty list.
            {R"({"context":"why","title":"t","prompts":[{"type":"choice","question":"Q","id":"a","placeholder":"p"},)"
             R"({"id":"b","question":"Q","type":"choice","options":[],"required":false},)"
             R"({"id":"c","question":"Q","type":"choice","options":null,"default":null},)"
             R"({"id":"d","question":"Q","type":"anything","default":"zz","options":[{"label":"L","value":"v",)"
             R"("description":"D","extra":1},{"value":"w","label":"M","description":null}]}]})",
             R"({"prompts":[{"id":"a","question":"Q","type":"choice","required":true},)"
             R"({"id":"b","question":"Q","type":"choice","options":[],"required":false},)"
             R"({"id":"c","question":"Q","type":"choice","required":true},)"
             R"({"id":"d","question":"Q","type":"anything","options":[{"value":"v","label":"L","description":"D"},)"
             R"({"value":"w","label":"M"}],"default":"zz","required":true}],"context":"why"})"},
            {R"({"context":null})", "missing field `prompts`"},
            {R"({"prompts":null})", "invalid type: null, expected a sequence"},
            {R"({"prompts":"[{\"id\":\"a\"}]"})", R"(invalid type: string "[{\"id\":\"a\"}]", expected a sequence)"},
            {R"({"prompts":[],"context":3})", "invalid type: integer `3`, expected a string"},
            {R"({"prompts":[{"question":"Q"}]})", "missing field `id`"},
            {R"({"prompts":[{"id":"a","type":"text"}]})", "missing field `question`"},
            {R"({"prompts":[{"id":"a","question":"Q"}]})", "missing field `type`"},
            {R"({"prompts":[{"question":"Q","default":7}]})", "invalid type: integer `7`, expected a string"},
            {R"({"prompts":[{"id":"a","question":"Q","type":"text","required":null}]})",
             "invalid type: null, expected a boolean"},
            {R"({"prompts":[{"id":"a","question":"Q","type":"text","required":"yes"}]})",
             R"(invalid type: string "yes", expected a boolean)"},
            {R"({"prompts":[{"id":"a","question":"Q","type":null}]})", "invalid type: null, expected a string"},
            {R"({"prompts":[{"id":"a","question":"Q","type":"choice","options":"[]"}]})",
             R"(invalid type: string "[]", expected a sequence)"},
            {R"({"prompts":[{"id":"a","question":"Q","type":"choice","options":["Yes"]}]})",
             R"(invalid type: string "Yes", expected struct PromptOption)"},
            {R"({"prompts":[{"id":"a","question":"Q","type":"choice","options":[{}]}]})", "missing field `value`"},
            {R"({"prompts":[{"id":"a","question":"Q","type":"choice","options":[{"value":"v"}]}]})",
             "missing field `label`"},
            {R"({"prompts":[{"id":"a","question":"Q","type":"choice","options":[{"value":"v","label":"L","description":false}]}]})",
             "invalid type: boolean `false`, expected a string"},
            {R"({"prompts":[{"id":"a","question":"Q","type":"text"},4]})",
             "invalid type: integer `4`, expected struct UserPromptDef"},
            {R"(null)", "invalid type: null, expected struct PromptUserInput"},
        },
        deserialize_prompt_user_input);
}

} // namespace
} // namespace ostrel::chat_tools
