// execute_ostrel as the chat turn calls it: recipes read by the real registry from their files,
// the cloud played by the loopback fake proxy, the local engine the build's llama-server with the
// tiny model.

#include <gtest/gtest.h>

#include "chat_tools/outside_tools_fixture.hpp"
#include "engine/chat_engine.hpp"

namespace ostrel::chat_tools {
namespace {

using testing::cloud_answer;
using testing::kCloudRoute;

const std::map<std::string, std::string> kRecipes = {
    {"review", "output:\n  type: text\nvariables: {}\nparams:\n  mode: quality\n  max_tokens: 500\n  temperature: 0.3\n"
               "engine: llm\ntemplate: 'Review {{document.title}} ({{document.word_count}} words): {{content}}'\n"
               "system: Be brief.\n"},
    {"named-model", "output:\n  type: list\nvariables: {}\nparams:\n  mode: fast\n  model: claude-named\n"
                    "engine: llm\ntemplate: 'List {{content}}'\n"},
    {"needs-tone", "output:\n  type: text\nvariables:\n  tone:\n    type: text\n  strict:\n    type: checkbox\n"
                   "  level:\n    type: slider\n    min: 1\n    max: 3\n    default: 2\nparams:\n  mode: fast\n"
                   "engine: llm\ntemplate: 'Tone {{variables.tone}}'\n"},
    {"row-count", "output:\n  type: json\nvariables: {}\nparams:\n  mode: fast\nengine: sql\n"
                  "template: SELECT COUNT(*) AS n FROM document_index\n"},
    // The whole prompt is the document, so its size is the document's; the answer is held to
    // a JSON boolean on the local engine, so the tiny model's answer ends by itself.
    {"yes-no", "output:\n  type: json\n  schema:\n    type: boolean\nvariables: {}\nparams:\n  mode: fast\n"
               "  max_tokens: 16\nengine: llm\ntemplate: '{{content}}'\n"},
};

class ExecuteOstrelTest : public testing::OutsideToolsTest {
protected:
    ExecuteOstrelTest() { load_recipes(kRecipes); }
};

TEST_F(ExecuteOstrelTest, TwoCallsOfExistingRecipesPerTurn)
{
    use_cloud();
    cloud.script("POST", kCloudRoute, {cloud_answer("First."), cloud_answer("Second.")});

    // Calls that name no recipe cost nothing: the tool itself answers them.
    auto unknown = call("execute_ostrel", R"({"ostrel_id":"nope"})");
    EXPECT_EQ(unknown.text, "Ostrel not found: nope. Error: Ostrel not found: nope");
    EXPECT_TRUE(unknown.is_error);
    auto number = call("execute_ostrel", R"({"ostrel_id":5})");
    EXPECT_EQ(number.text, "Invalid input: invalid type: integer `5`, expected a string");
    auto missing = call("execute_ostrel", R"({"id":"review"})");
    EXPECT_EQ(missing.text, "Invalid input: missing field `ostrel_id`");
    EXPECT_EQ(ostrel_calls, 0u);

    auto first = call("execute_ostrel", R"({"ostrel_id":"review"})");
    EXPECT_EQ(first.text, R"(OSTREL_RESULT:{"ostrel_id":"review","output_type":"text","raw":"First."})");
    EXPECT_FALSE(first.is_error);
    EXPECT_TRUE(first.mutations.empty());
    EXPECT_FALSE(first.image);
    // A refusal of the tool after the budget admitted the call still used it.
    auto unset = call("execute_ostrel", R"({"ostrel_id":"needs-tone"})");
    EXPECT_TRUE(unset.is_error);
    auto third = call("execute_ostrel", R"({"ostrel_id":"review"})");
    EXPECT_EQ(third.text, "execute_ostrel budget for this turn is used up (2 calls). Answer with what you have, or ask "
                          "the user to run the Ostrel from Quick Actions.");
    EXPECT_TRUE(third.is_error);
    EXPECT_EQ(ostrel_calls, 2u);
    EXPECT_EQ(cloud.requests().size(), 1u);

    // Without a registry nothing is looked at.
    registry.reset();
    auto without = call("execute_ostrel", R"({"ostrel_id":"review"})");
    EXPECT_EQ(without.text, "execute_ostrel unavailable: Ostrels registry not available");
    EXPECT_TRUE(without.is_error);
}

TEST_F(ExecuteOstrelTest, TheCloudRequestCarriesTheRenderedRecipe)
{
    use_cloud();
    cloud.script("POST", kCloudRoute, {cloud_answer("Looks \"fine\".\n"), cloud_answer("- a")});
    auto done = call("execute_ostrel", R"({"ostrel_id":"review","variables":{"unused":[1,{"b":2,"a":1}]}})");
    EXPECT_EQ(done.text, R"(OSTREL_RESULT:{"ostrel_id":"review","output_type":"text","raw":"Looks \"fine\".\n"})");
    ASSERT_EQ(cloud_requests().size(), 1u);
    const auto body = cloud_requests()[0];
    EXPECT_EQ(body["messages"].dump(),
              R"([{"role":"user","content":"Review Lease (8 words): # Lease\n\nThe notice period is 30 days.\n"}])");
    EXPECT_EQ(body["system"], "Be brief.");
    EXPECT_EQ(body["max_tokens"], 500);
    // No recipe model on the cloud: the recipe's mode chooses; no structured-output format.
    EXPECT_EQ(body["model_mode"], "quality");
    EXPECT_FALSE(body.contains("response_format"));

    // A recipe that names its model sends no mode.
    auto listed = call("execute_ostrel", R"({"ostrel_id":"named-model"})");
    EXPECT_EQ(listed.text, R"(OSTREL_RESULT:{"ostrel_id":"named-model","output_type":"list","raw":"- a"})");
    ASSERT_EQ(cloud_requests().size(), 2u);
    EXPECT_FALSE(cloud_requests()[1].contains("model_mode"));
    EXPECT_FALSE(cloud_requests()[1].contains("system"));
}

TEST_F(ExecuteOstrelTest, AFramedTextAnswerComesBackWithoutThePromptsDelimiters)
{
    use_cloud();
    cloud.script("POST", kCloudRoute, {cloud_answer("\"\"\"\nThe notice period is 60 days.\n\"\"\""), cloud_answer("\"\"\"\n- a\n\"\"\"")});
    EXPECT_EQ(call("execute_ostrel", R"({"ostrel_id":"review"})").text,
              R"(OSTREL_RESULT:{"ostrel_id":"review","output_type":"text","raw":"The notice period is 60 days."})");
    // Only a text result: a list is read by its own rules.
    EXPECT_EQ(call("execute_ostrel", R"({"ostrel_id":"named-model"})").text,
              R"(OSTREL_RESULT:{"ostrel_id":"named-model","output_type":"list","raw":"\"\"\"\n- a\n\"\"\""})");
}

TEST_F(ExecuteOstrelTest, RefusalsSendNothing)
{
    use_cloud();
    cloud.script("POST", kCloudRoute, {cloud_answer("Half an ans", "max_tokens"), cloud_answer("Toned.")});
    struct Row {
        const char* name;
        std::string input;
        std::string text;
        bool is_error;
    };
    const Row rows[] = {
        {"a playbook recipe is the user's to start", R"({"ostrel_id":"playbook-check"})",
         "This Ostrel checks a document against a playbook and only the user can start it, from Quick Actions or the "
         "command bar. Ask the user to run it.",
         true},
        {"a query recipe is never sent as a prompt", R"({"ostrel_id":"row-count"})",
         "This Ostrel runs a database query and only the user can start it, from Quick Actions or the command bar. Ask "
         "the user to run it.",
         true},
        {"a text variable without a default, other keys present", R"({"ostrel_id":"needs-tone","variables":{"Tone":"x"}})",
         "Missing required variable: 'tone'. Use prompt_user to ask the user for this value.", true},
        {"variables of null", R"({"ostrel_id":"needs-tone","variables":null})",
         "Invalid input: invalid type: null, expected a map", true},
        {"variables as a list", R"({"ostrel_id":"needs-tone","variables":[]})",
         "Invalid input: invalid type: sequence, expected a map", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ostrel_calls = 0;
        auto outcome = call("execute_ostrel", row.input);
        EXPECT_EQ(outcome.text, row.text);
        EXPECT_EQ(outcome.is_error, row.is_error);
        EXPECT_EQ(ostrel_calls, 1u) << "an existing recipe is counted before the tool looks further";
    }
    EXPECT_TRUE(cloud.requests().empty());

    // An answer cut at the output limit is no result, though it holds text.
    ostrel_calls = 0;
    auto cut = call("execute_ostrel", R"({"ostrel_id":"needs-tone","variables":{"tone":null}})");
    EXPECT_EQ(cut.text, "LLM call failed: the answer was cut off at the output limit");
    EXPECT_TRUE(cut.is_error);
    // A null value counts as given; the checkbox and the slider with its default are never required.
    auto toned = call("execute_ostrel", R"({"ostrel_id":"needs-tone","variables":{"tone":"dry"}})");
    EXPECT_EQ(toned.text, R"(OSTREL_RESULT:{"ostrel_id":"needs-tone","output_type":"text","raw":"Toned."})");
    EXPECT_EQ(cloud_requests()[1]["messages"][0]["content"], "Tone dry");

    // The provider's own failure reaches the model after "LLM call failed: ".
    cloud.script("POST", kCloudRoute, {fakes::ScriptedReply::json(200, {{"stop_reason", "refusal"}})});
    ostrel_calls = 0;
    auto declined = call("execute_ostrel", R"({"ostrel_id":"review"})");
    EXPECT_EQ(declined.text, "LLM call failed: The cloud model declined to answer this request. Try rephrasing it, or "
                             "use the local model.");
    EXPECT_TRUE(declined.is_error);
}

TEST_F(ExecuteOstrelTest, TheLocalModelGetsOnlyWhatFitsItsWindow)
{
    use_local_engine();
    // No server runs yet: the turn's window decides, else 8192. 40 bytes are 10 tokens; with the
    // recipe's 16 output tokens and the margin of 1024 the call needs 1050.
    local_context_window = 1050;
    working_copy.content = std::string(41, 'a');
    auto over = call("execute_ostrel", R"({"ostrel_id":"yes-no"})");
    EXPECT_EQ(over.text, "Document too large to run 'yes-no' in chat on the local model (~11 prompt tokens vs a "
                         "1050-token context window). Tell the user to run this Ostrel from the Ostrels panel instead "
                         "\u2014 it processes large documents in sections automatically.");
    EXPECT_TRUE(over.is_error);
    local_context_window.reset();
    working_copy.content = std::string(8192 * 4 - 4 * 1040 + 1, 'a');
    EXPECT_NE(call("execute_ostrel", R"({"ostrel_id":"yes-no"})").text.find("(~7153 prompt tokens vs a 8192-token"),
              std::string::npos);

    // Exactly full is accepted, and the answer is held to the recipe's format.
    local_context_window = 1050;
    working_copy.content = "Is a lease a contract? Answer true/false.";
    working_copy.content.resize(40, ' ');
    ostrel_calls = 0;
    auto answered = call("execute_ostrel", R"({"ostrel_id":"yes-no"})");
    ASSERT_FALSE(answered.is_error) << answered.text;
    const std::string prefix = R"(OSTREL_RESULT:{"ostrel_id":"yes-no","output_type":"json","raw":")";
    ASSERT_TRUE(answered.text.starts_with(prefix)) << answered.text;
    const auto raw = nlohmann::json::parse(answered.text.substr(std::string("OSTREL_RESULT:").size()))["raw"];
    EXPECT_TRUE(nlohmann::json::parse(raw.get<std::string>()).is_boolean()) << raw;

    // Now the running server's window counts, not the turn's.
    const auto running = app->services().try_get<engine::ChatEngineHandle>()->running_context_size();
    ASSERT_TRUE(running);
    local_context_window = 1'000'000;
    working_copy.content = std::string(std::size_t{*running} * 4, 'a');
    ostrel_calls = 0;
    auto too_big = call("execute_ostrel", R"({"ostrel_id":"yes-no"})");
    EXPECT_NE(too_big.text.find(" prompt tokens vs a " + std::to_string(*running) + "-token context window"),
              std::string::npos)
        << too_big.text;
}

} // namespace
} // namespace ostrel::chat_tools
