// The local provider's requests: time-outs, bodies, the output-constraint route, the exchange's
// error texts and the single resend without a constraint, against a loopback fake of the server.

#include "providers/local/llama_request.hpp"

#include <gtest/gtest.h>

#include "fakes/fake_server.hpp"
#include "providers/grammar/schema_to_grammar.hpp"
#include "support/log_capture.hpp"

namespace ostrel::providers {
namespace {

using models::OutputConstraintRoute;
using nlohmann::ordered_json;

// Builds a ServedModel that varies only in what the time-out depends on: context size, parameter
// count in billions and, optionally, the active parameter count. The name stays "tiny", which is
// why the bodies below expect "model": "tiny".
ServedModel model_with(std::uint32_t n_ctx, std::optional<float> params, std::optional<float> active = std::nullopt)
{
    return ServedModel{"tiny", "llama", n_ctx, params, active};
}

// The expected figures fit one formula for an agent turn: 120 s plus 20 s per billion parameters
// for 8192 tokens of context. With 7 billion and 12000 tokens that is 120 + 140 * 12000 / 8192,
// about 325. A short turn gets half of it, 162, and a batch one and a half times, 487, both
// rounded down.
TEST(LlamaRequest, Timeouts)
{
    struct Case {
        ServedModel model;
        std::uint64_t short_turn, agent_turn, batch;
    };
    // The rows also pin the edges. A short turn stays within 90 to 300 s, so 4096 tokens at 1
    // billion give 90 instead of 65. Agent and batch turns stop at 1800 s, as 70 billion at 49152
    // tokens shows. An unknown parameter count gives the same result as 7 billion, and an active
    // count of 3 replaces the total of 30, giving 120 + 60 = 180 for an agent turn. A context of 0
    // leaves only the fixed part.
    const Case cases[] = {
        {model_with(8192, 7.0F), 130, 260, 390},
        {model_with(16384, 7.0F), 200, 400, 600},
        {model_with(4096, 1.0F), 90, 130, 195},
        {model_with(12000, 7.0F), 162, 325, 487},
        {model_with(49152, 70.0F), 300, 1800, 1800},
        {model_with(8192, std::nullopt), 130, 260, 390},
        {model_with(8192, 30.0F, 3.0F), 90, 180, 270},
        {model_with(0, 7.0F), 90, 120, 180},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model.n_ctx);
        EXPECT_EQ(request_timeout_secs(c.model, WorkloadKind::ShortTurn), c.short_turn);
        EXPECT_EQ(request_timeout_secs(c.model, WorkloadKind::AgentTurn), c.agent_turn);
        EXPECT_EQ(request_timeout_secs(c.model, WorkloadKind::BatchTransform), c.batch);
    }
}

// Wraps the options of a case in a fixed two-message conversation. The user message carries an
// image attachment that the expected messages do not contain, and the assistant text has outer
// spaces that must survive, so both rules are checked along with the options.
CompletionRequest completion(BaseLLMRequest options)
{
    return CompletionRequest{{ChatMessage{"user", "Hi", {ChatAttachment{std::nullopt, "image/png", "AAAA"}}},
                              ChatMessage{"assistant", " as is "}},
                             std::move(options)};
}

// Bodies are compared as dumped text, and ordered_json keeps insertion order, so these cases fix
// the order of the members as well as their values. A new member in the builder has to be added
// here at the same position.
TEST(LlamaRequest, CompletionBodies)
{
    const auto object_schema = ordered_json::parse(
        R"({"type": "object", "additionalProperties": false, "properties": {"ok": {"type": "boolean"}}, "required": ["ok"]})");
    // The grammar the converter must yield for object_schema, one rule per line and sorted by rule
    // name. A string comparison is used, so a change in the converter's spacing or rule order
    // fails this test too.
    const auto object_grammar = std::string("boolean ::= (\"true\" | \"false\") space\n") +
                                "root ::= \"{\" space root-ok-kv \"}\" space\n"
                                "root-ok-kv ::= \"\\\"ok\\\"\" space \":\" space boolean\n"
                                "space ::= | \" \" | \"\\n\"{1,2} [ \\t]{0,20}\n";
    const auto response_format = ordered_json{{"type", "json_schema"}, {"json_schema", {{"name", "x"}, {"schema", object_schema}}}};
    const auto messages = ordered_json::parse(R"([{"role": "user", "content": "Hi"}, {"role": "assistant", "content": " as is "}])");

    struct Case {
        const char* name;
        BaseLLMRequest options;
        OutputConstraintRoute route;
        ordered_json members; // the body after "messages", "model" and "stream"
    };
    // Any response format, whichever route it takes, also turns thinking off, even for a short
    // turn that otherwise adds nothing. The constraint comes before chat_template_kwargs, and
    // cache_prompt comes last. The temperature is a float, so the body holds 0.4F widened to a
    // double, about 0.400000006, and the expected value needs the same cast to dump alike.
    const Case cases[] = {
        {"a short turn has nothing more", {.workload_kind = WorkloadKind::ShortTurn}, OutputConstraintRoute::Grammar,
         ordered_json::object()},
        {"a batch turns thinking and the prompt cache off", {.workload_kind = WorkloadKind::BatchTransform},
         OutputConstraintRoute::Grammar,
         {{"chat_template_kwargs", {{"enable_thinking", false}}}, {"cache_prompt", false}}},
        {"limits and the 32-bit temperature widened",
         {.max_tokens = 100, .temperature = 0.4F, .workload_kind = WorkloadKind::AgentTurn},
         OutputConstraintRoute::Grammar, {{"max_tokens", 100}, {"temperature", static_cast<double>(0.4F)}}},
        {"a schema that converts goes as a grammar",
         {.max_tokens = 5, .response_format = response_format, .workload_kind = WorkloadKind::ShortTurn},
         OutputConstraintRoute::Grammar,
         {{"max_tokens", 5}, {"grammar", object_grammar}, {"chat_template_kwargs", {{"enable_thinking", false}}}}},
        {"on the json_schema route the schema takes the grammar's place",
         {.max_tokens = 5, .response_format = response_format, .workload_kind = WorkloadKind::ShortTurn},
         OutputConstraintRoute::JsonSchema,
         {{"max_tokens", 5}, {"json_schema", object_schema}, {"chat_template_kwargs", {{"enable_thinking", false}}}}},
        {"a format without a schema sends an empty one and no grammar",
         {.response_format = ordered_json{{"type", "json_schema"}, {"json_schema", {{"name", "x"}}}},
          .workload_kind = WorkloadKind::ShortTurn},
         OutputConstraintRoute::Grammar,
         {{"json_schema", ordered_json::object()}, {"chat_template_kwargs", {{"enable_thinking", false}}}}},
        {"a schema outside the subset goes as the schema",
         {.response_format = ordered_json{{"type", "json_schema"}, {"json_schema", {{"schema", {{"$ref", "#/a"}}}}}},
          .workload_kind = WorkloadKind::ShortTurn},
         OutputConstraintRoute::Grammar,
         {{"json_schema", {{"$ref", "#/a"}}}, {"chat_template_kwargs", {{"enable_thinking", false}}}}},
        {"json_object asks for any JSON value",
         {.response_format = ordered_json{{"type", "json_object"}}, .workload_kind = WorkloadKind::BatchTransform},
         OutputConstraintRoute::Grammar,
         {{"grammar", *schema_to_grammar(ordered_json::object())}, {"chat_template_kwargs", {{"enable_thinking", false}}},
          {"cache_prompt", false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The three leading members are common to the cases; the case's own members are then
        // appended in their written order, which gives the order that the dump below compares.
        ordered_json expected = {{"messages", messages}, {"model", "tiny"}, {"stream", false}};
        for (const auto& [key, value] : c.members.items())
            expected[key] = value;
        const auto body = build_completion_body(completion(c.options), model_with(8192, 7.0F), c.route);
        EXPECT_EQ(body.dump(), expected.dump());
    }

    // The system text is an option, not a message of the request, and has to arrive as the first
    // message, ahead of the conversation.
    const auto with_system = build_completion_body(
        completion({.system = "Be brief", .workload_kind = WorkloadKind::ShortTurn}), model_with(8192, 7.0F),
        OutputConstraintRoute::Grammar);
    EXPECT_EQ(with_system["messages"][0], (ordered_json{{"role", "system"}, {"content", "Be brief"}}));
}

// A tool round trip changes shape on the way out. The tool call's input becomes a JSON string
// under "arguments", the tool result becomes a message of role "tool" linked by the id "c1", and
// the text "Looking." beside the call is not sent. A batch chat turns thinking off but, unlike a
// batch completion, has no cache_prompt member.
TEST(LlamaRequest, ChatBodies)
{
    LLMChatRequest request;
    request.messages = {LLMChatMessage{"user", {TextBlock{"Find it"}}},
                        LLMChatMessage{"assistant", {ThinkingBlock{"plan", std::nullopt}, TextBlock{"Looking."},
                                                     ToolUseBlock{"c1", "search_document", {{"query", "x"}}}}},
                        LLMChatMessage{"user", {ToolResultBlock{"c1", "found", std::nullopt, false}}}};
    request.tools = {ChatToolDefinition{"search_document", "Search", {{"type", "object"}}}};
    request.options = {.system = "S", .workload_kind = WorkloadKind::BatchTransform};

    const auto body = build_chat_body(request, model_with(8192, 7.0F), OutputConstraintRoute::Grammar, std::nullopt);
    const auto expected = ordered_json::parse(R"({
      "messages": [
        {"role": "system", "content": "S"},
        {"role": "user", "content": "Find it"},
        {"role": "assistant", "tool_calls": [{"id": "c1", "type": "function",
          "function": {"name": "search_document", "arguments": "{\"query\":\"x\"}"}}]},
        {"role": "tool", "tool_call_id": "c1", "content": "found"}],
      "model": "tiny", "stream": false,
      "tools": [{"type": "function", "function": {"name": "search_document", "description": "Search",
                 "parameters": {"type": "object"}}}],
      "chat_template_kwargs": {"enable_thinking": false}})");
    EXPECT_EQ(body.dump(), expected.dump());

    // Reasoning goes back only when a replay index is given.
    const auto replayed = build_chat_body(request, model_with(8192, 7.0F), OutputConstraintRoute::Grammar, 0);
    // The assistant message is second in the request but at index 2 here, because the system
    // message was put in front.
    EXPECT_EQ(replayed["messages"][2]["reasoning_content"], "plan");

    // With no tools the member is left out altogether; an empty array would not pass.
    request.tools.clear();
    EXPECT_FALSE(build_chat_body(request, model_with(8192, 7.0F), OutputConstraintRoute::Grammar, std::nullopt)
                     .contains("tools"));
}

// The decision rests on the error's text and ignores letter case: "INITIALIZE SAMPLERS" matches.
// The status code alone does not decide, since one 500 counts as a rejection and another, about
// the context shift, does not.
TEST(LlamaRequest, ConstraintRejections)
{
    const std::pair<const char*, bool> cases[] = {
        {"local engine error 400 Bad Request: Failed to INITIALIZE SAMPLERS", true},
        {"local engine error 500 Internal Server Error: failed to parse grammar", true},
        {"local engine error 500 Internal Server Error: Failed to parse input at pos 3", true},
        {"local engine error 500 Internal Server Error: context shift disabled", false},
        {"local engine request failed: Connection refused", false},
    };
    for (const auto& [message, expected] : cases)
        EXPECT_EQ(is_constraint_rejection(Error(message)), expected) << message;

    // The three constraint members are removed whatever type their values have, and
    // chat_template_kwargs stays, so thinking remains off in a resend.
    ordered_json body = {{"grammar", "g"}, {"json_schema", 1}, {"response_format", 2}, {"chat_template_kwargs", ordered_json::object()}};
    strip_output_constraints(body);
    EXPECT_EQ(body.dump(), R"({"chat_template_kwargs":{}})");
    // A response format that is a bare string instead of an object yields the empty schema. The
    // next line shows the opposite edge: false is a valid JSON Schema and must come back as false,
    // not be taken for a missing one.
    EXPECT_EQ(schema_of_response_format("json_schema"), ordered_json::object());
    EXPECT_EQ(schema_of_response_format({{"type", "json_schema"}, {"json_schema", {{"schema", false}}}}), false);
}

// Gives the exchange tests a loopback server and an endpoint that points at it. GoogleTest builds
// a new fixture for each test, so scripted replies and recorded requests do not carry over from
// one test to the next.
class LlamaExchange : public ::testing::Test {
protected:
    ChatServerEndpoint endpoint() const { return {m_server.origin(), "launch-key"}; }
    void reply(std::vector<fakes::ScriptedReply> replies)
    {
        m_server.script("POST", "/v1/chat/completions", std::move(replies));
    }
    fakes::FakeServer m_server;
};

TEST_F(LlamaExchange, SendsTheKeyAndReadsTheReply)
{
    reply({fakes::ScriptedReply::json(200, {{"id", "x"}, {"choices", ordered_json::array()}})});
    const ordered_json body = {{"messages", ordered_json::array()}, {"model", "tiny"}, {"stream", false}};
    const auto answer = post_chat_completion(endpoint(), body, 30, {});
    ASSERT_TRUE(answer) << answer.error().message();
    EXPECT_EQ((*answer)["id"], "x");
    const auto requests = m_server.requests();
    // An ASSERT, because the lines below index the first request and must not run on an empty
    // list.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer launch-key");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    EXPECT_EQ(requests[0].body, body.dump());
}

// The server's status and body are passed on in the error text, except for a 401: the user gets a
// fixed sentence, and the detail, with the server's origin, goes to the log.
TEST_F(LlamaExchange, ErrorTexts)
{
    ostrel::testing::LogCapture log;
    struct Case {
        fakes::ScriptedReply reply;
        std::string error;
    };
    // Expected texts are compared as prefixes, since what follows "decoding the local engine's
    // reply: " is the JSON parser's own wording. That last case shows that a 200 still fails when
    // anything but whitespace follows the JSON value.
    const Case cases[] = {
        {fakes::ScriptedReply::text(401, "Invalid API Key"), "The local AI engine rejected the request. Restart Ostrel."},
        {fakes::ScriptedReply::text(500, "x"), "local engine error 500 Internal Server Error: x"},
        {fakes::ScriptedReply::json(400, {{"error", {{"message", "bad"}}}}),
         R"(local engine error 400 Bad Request: {"error":{"message":"bad"}})"},
        {fakes::ScriptedReply::text(200, "{} trailing"), "decoding the local engine's reply: "},
    };
    for (const auto& c : cases) {
        reply({c.reply});
        const auto answer = post_chat_completion(endpoint(), ordered_json::object(), 30, {});
        ASSERT_FALSE(answer);
        EXPECT_TRUE(answer.error().message().starts_with(c.error)) << answer.error().message();
    }
    EXPECT_TRUE(log.contains("rejected our per-launch key (401)"));
    EXPECT_TRUE(log.contains(m_server.origin()));

    // Whitespace around the value, including a line break, is not trailing text and is accepted.
    reply({fakes::ScriptedReply::text(200, " {\"a\": 1}\n ")});
    EXPECT_TRUE(post_chat_completion(endpoint(), ordered_json::object(), 30, {}));
}

TEST_F(LlamaExchange, TimeOutAndNoServer)
{
    auto slow = fakes::ScriptedReply::json(200, ordered_json::object());
    // The delay is far above the 1 s limit passed below, so the time-out is certain to come first,
    // and the message has to name that limit.
    slow.delay = std::chrono::seconds(30);
    reply({slow});
    const auto late = post_chat_completion(endpoint(), ordered_json::object(), 1, {});
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error().message(),
              "The local model did not respond within 1s. It may be too large for your hardware, or the context "
              "window is set too high — try a smaller model or a lower Context Window in Settings → AI.");
    // With the server stopped, the next request finds nobody listening at the origin. Only the
    // start of that error is checked, because the rest depends on the connection failure reported.
    m_server.stop();

    const auto refused = post_chat_completion(endpoint(), ordered_json::object(), 5, {});
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().message().starts_with("local engine request failed: ")) << refused.error().message();
}

// A resend needs two things: an error that reads as a constraint rejection, and a body that holds
// a constraint to remove. The cases take away one at a time, and the double refusal shows that
// there is no third request.
TEST_F(LlamaExchange, OneResendWithoutTheConstraint)
{
    const ordered_json constrained = {{"messages", ordered_json::array()},
                                      {"grammar", "root ::= x"},
                                      {"json_schema", ordered_json::object()},
                                      {"response_format", ordered_json::object()},
                                      {"chat_template_kwargs", {{"enable_thinking", false}}}};
    const auto refusal = fakes::ScriptedReply::text(400, "Failed to Initialize Samplers");
    struct Case {
        const char* name;
        ordered_json body;
        std::vector<fakes::ScriptedReply> replies;
        std::size_t requests;
        bool succeeds;
    };
    const Case cases[] = {
        {"refused then answered", constrained, {refusal, fakes::ScriptedReply::json(200, ordered_json::object())}, 2, true},
        {"refused twice: the second error is final", constrained, {refusal, refusal}, 2, false},
        {"another error ends at once", constrained, {fakes::ScriptedReply::text(500, "out of memory")}, 1, false},
        {"an unconstrained body is not resent", {{"messages", ordered_json::array()}}, {refusal}, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server and log for each case, so the request count and the log checks cover that
        // case alone.
        fakes::FakeServer server;
        server.script("POST", "/v1/chat/completions", c.replies);
        ostrel::testing::LogCapture log;
        const auto answer =
            post_with_constraint_fallback({server.origin(), "k"}, c.body, 30, "tiny", {});
        EXPECT_EQ(answer.has_value(), c.succeeds);
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), c.requests);
        EXPECT_EQ(log.contains("[llama] 'tiny' failed under the requested output constraint"), c.requests == 2);
        if (c.requests == 2) {
            EXPECT_TRUE(log.contains("retrying once without grammar. Error: local engine error 400 Bad Request: "
                                     "Failed to Initialize Samplers"));
            // The second body is the first without its three constraint members; the rest keeps
            // its order and values.
            EXPECT_EQ(requests[1].body, R"({"messages":[],"chat_template_kwargs":{"enable_thinking":false}})");
        }
    }
}

} // namespace
} // namespace ostrel::providers
