// generate_ostrel_template through the dispatcher against the loopback fake of the cloud proxy:
// the request it sends, the refusals before and after the model call, and the cleaning of the
// answer (fence, content token) as one table.

#include "fakes/fake_server.hpp"
#include "net/remote_origins.hpp"
#include "ostrel_run_fixture.hpp"
#include "ostrels/run/template_generation.hpp"

namespace ostrel::testing {
namespace {

using fakes::FakeServer;
using fakes::ScriptedReply;
using nlohmann::json;

constexpr const char* kRoute = "/api/llm/completion";

// The fake stands in for the cloud, so a command that reaches the model leaves its request there
// to inspect. The origins must be replaced before a test runs its first command, or the call would
// go to another address.
class GenerateTemplateTest : public OstrelRunTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(start());
        net::RemoteOrigins origins;
        origins.cloud = fake.origin();
        app->services().manage(std::make_shared<net::RemoteOrigins>(origins));
    }

    // Without a stop reason the field is absent from the reply, not null, so most tests here also
    // show that an answer lacking it is accepted. Call this before the command that is to receive
    // the answer.
    void answer_with(const std::string& content, const std::optional<std::string>& stop_reason = std::nullopt)
    {
        json reply = {{"content", json::array({{{"type", "text"}, {"text", content}}})}, {"model", "m"}};
        if (stop_reason)
            reply["stop_reason"] = *stop_reason;
        fake.script("POST", kRoute, {ScriptedReply::json(200, reply)});
    }

    // Gives a valid call with chosen members replaced. The update swaps whole top-level values,
    // and a null override stays in the arguments as null instead of removing the key. The spaces
    // around the description are there to be trimmed.
    static json args(json overrides = json::object())
    {
        json base = {{"provider", "Cloud"},
                     {"description", "  Summarise a contract for a client  "},
                     {"outputType", "text"},
                     {"outputContract", ""},
                     {"variables", json::array()},
                     {"contextTokens", json::array()},
                     {"authToken", "token-1"}};
        base.update(overrides);
        return base;
    }

    FakeServer fake;
};

TEST_F(GenerateTemplateTest, TheRequestCarriesTheRenderedPromptAndTheFixedOptions)
{
    answer_with("Summarise {{content}} for {{variables.party}}.\nRespond in the same language as the content.");
    const json result = ok("generate_ostrel_template",
                           args({{"outputType", "list"},
                                 {"outputContract", "\n  Respond ONLY with a JSON array of strings.  \n"},
                                 {"variables", json::array({{{"name", "party"}, {"var_type", "text"}, {"extra", 1}},
                                                            json::array({"tone", "select"})})},
                                 {"contextTokens", json::array({"{{document.title}}"})}}));
    EXPECT_EQ(result, "Summarise {{content}} for {{variables.party}}.\nRespond in the same language as the content.");

    const auto requests = fake.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer token-1");
    const auto body = requests[0].json();
    EXPECT_EQ(body["max_tokens"], 2048);
    EXPECT_EQ(body["model_mode"], "fast");
    ASSERT_EQ(body["messages"].size(), 1u);
    EXPECT_EQ(body["messages"][0]["role"], "user");
    const std::string user = body["messages"][0]["content"];
    // The parts include their line ends, so spaces left around the description or the contract
    // would break the match.
    for (const char* part : {"Description:\nSummarise a contract for a client\n", "Output type: list\n",
                             "Reproduce it verbatim near the end of your template:\nRespond ONLY with a JSON array of strings.\n",
                             "- party (type: text)\n- tone (type: select)\n", "- {{document.title}}\n"})
        EXPECT_NE(user.find(part), std::string::npos) << part << "\n---\n" << user;
    const std::string system = body["system"];
    EXPECT_TRUE(system.starts_with("You author Handlebars prompt templates")) << system;

    // Without a contract the conditional block stays out.
    answer_with("T {{content}}");
    ok("generate_ostrel_template", args());
    const std::string plain = fake.requests().back().json()["messages"][0]["content"];
    EXPECT_EQ(plain.find("OUTPUT CONTRACT"), std::string::npos) << plain;
}

TEST_F(GenerateTemplateTest, RefusalsBeforeAndAfterTheCall)
{
    struct Case {
        json overrides;
        std::string refusal_part;
    };
    // Each row spoils one argument of a valid call. The provider name is case-sensitive, so
    // "cloud" is refused where "Cloud" passes. A variable fails as a list of three, as an object
    // without var_type and as a bare string.
    const Case before[] = {
        {{{"description", " \n\t "}}, "Describe what the Ostrel should do."},
        {{{"authToken", nullptr}}, "Cloud mode requires authentication token"},
        {{{"authToken", ""}}, "Cloud mode requires authentication token"},
        {{{"provider", "cloud"}}, "provider"},
        {{{"variables", json::array({json::array({"a", "b", "c"})})}}, "variables"},
        {{{"variables", json::array({{{"name", "a"}}})}}, "variables"},
        {{{"variables", json::array({"a"})}}, "variables"},
        {{{"contextTokens", json::array({1})}}, "contextTokens"},
    };
    for (const Case& c : before) {
        const std::string refusal = refused("generate_ostrel_template", args(c.overrides));
        EXPECT_NE(refusal.find(c.refusal_part), std::string::npos) << c.overrides << ": " << refusal;
    }
    // This count has to be taken before the first scripted answer below, since those calls do
    // reach the fake.
    EXPECT_EQ(fake.request_count(), 0u) << "nothing reaches the model before these checks";
    // A blank description is refused before the provider is even looked at.
    EXPECT_EQ(refused("generate_ostrel_template", args({{"description", "  "}, {"authToken", nullptr}})),
              "Describe what the Ostrel should do.");

    // The text itself is usable here, so the stop reason alone causes the refusal. The same kind
    // of text with "end_turn" is accepted further down.
    answer_with("A usable template {{content}}", "max_tokens");
    EXPECT_EQ(refused("generate_ostrel_template", args()), "The generated Ostrel was cut off at the length limit. Try again.");
    answer_with("A usable template {{content}}", "model_context_window_exceeded");
    EXPECT_EQ(refused("generate_ostrel_template", args()), "The generated Ostrel was cut off at the length limit. Try again.");
    answer_with("Fine {{content}}", "end_turn");
    EXPECT_EQ(ok("generate_ostrel_template", args()), "Fine {{content}}");
    // Removing the fence line leaves nothing. The emptiness check must come before the content
    // token is added, or the result would be a template made of the token block alone.
    answer_with("```handlebars");
    EXPECT_EQ(refused("generate_ostrel_template", args()), "The model returned an empty template.");
    fake.script("POST", kRoute, {ScriptedReply::json(500, {{"error", "boom"}})});
    EXPECT_TRUE(refused("generate_ostrel_template", args()).starts_with("Template generation failed: "));
}

TEST_F(GenerateTemplateTest, TheAnswerIsCleanedAndGivenTheContentToken)
{
    // The answers below repeat just the line starting with "Respond ONLY", so the anchor searched
    // for is the first line of the contract that isn't blank, trimmed, not the whole contract.
    const std::string contract = "\r\n  Respond ONLY with JSON: {\"items\": []}\r\nNothing else.";
    struct Case {
        std::string name;
        std::string answer;
        std::string contract;
        std::string expected;
    };
    // A template that already has the content token, even with inner spaces or odd braces, is left
    // as it is. Otherwise a Document block goes before the line holding the contract anchor, else
    // before the last language phrase if that starts its line, else at the end. The contract may
    // match mid-line: "Then: Respond ONLY" gets the block before "Then:". The block is set off by
    // an empty line, which is not doubled if two line feeds already precede it. "\r\n\r\n" does
    // not end in two line feeds, so one more is added.
    const Case cases[] = {
        {"fenced with an info string", "```handlebars\nSummarise {{content}}\n```", "", "Summarise {{content}}"},
        {"unclosed fence keeps what follows its first line", "```\nSummarise {{content}}", "", "Summarise {{content}}"},
        {"no fence: trimmed", "  \n Summarise {{content}} \n", "", "Summarise {{content}}"},
        {"spaces inside the braces", "Go {{ content }}", "", "Go {{ content }}"},
        {"three braces", "Go {{{content}}}", "", "Go {{{content}}}"},
        {"unbalanced braces", "Go {{content}}}", "", "Go {{content}}}"},
        {"neither anchor: appended", "Summarise the text.\n\n", "", "Summarise the text.\n\nDocument:\n{{content}}"},
        {"contract line mid-line", "Summarise.\nThen: Respond ONLY with JSON: {\"items\": []}\n", contract,
         "Summarise.\n\nDocument:\n{{content}}\n\nThen: Respond ONLY with JSON: {\"items\": []}"},
        {"contract on the first line", "Respond ONLY with JSON: {\"items\": []}", contract,
         "Document:\n{{content}}\n\nRespond ONLY with JSON: {\"items\": []}"},
        {"already an empty line before", "Summarise.\n\nRespond ONLY with JSON: {\"items\": []}", contract,
         "Summarise.\n\nDocument:\n{{content}}\n\nRespond ONLY with JSON: {\"items\": []}"},
        {"language line", "Summarise.\nRespond in the same language as the content.", "",
         "Summarise.\n\nDocument:\n{{content}}\n\nRespond in the same language as the content."},
        {"language phrase inside a line", "Summarise. Respond in the same language as the content.", "",
         "Summarise. Respond in the same language as the content.\n\nDocument:\n{{content}}"},
        {"only the last language phrase counts", "Respond in the same language.\nAnd: Respond in the same language.", "",
         "Respond in the same language.\nAnd: Respond in the same language.\n\nDocument:\n{{content}}"},
        {"the contract wins over the language line",
         "Summarise.\nRespond in the same language as the content.\nRespond ONLY with JSON: {\"items\": []}", contract,
         "Summarise.\nRespond in the same language as the content.\n\nDocument:\n{{content}}\n\nRespond ONLY with JSON: {\"items\": []}"},
        {"contract missing from the template: language line", "Summarise.\nRespond in the same language as the content.",
         contract, "Summarise.\n\nDocument:\n{{content}}\n\nRespond in the same language as the content."},
        {"CR LF line ends get the extra line feed", "Summarise.\r\n\r\nRespond in the same language as the content.", "",
         "Summarise.\r\n\r\n\nDocument:\n{{content}}\n\nRespond in the same language as the content."},
    };
    for (const Case& c : cases) {
        // Each row scripts its own answer just before its call, so a row can be added or moved
        // without touching the others.
        answer_with(c.answer);
        EXPECT_EQ(ok("generate_ostrel_template", args({{"outputContract", c.contract}})), c.expected) << c.name;
    }
}

} // namespace
} // namespace ostrel::testing
