/*
 * Drives the cloud proxy against a scripted local server and compares what it sends, returns and
 * logs with exact texts. Small helpers build a proxy and the shortest request for each of the two
 * calls, complete() and chat(); a test scripts a reply, makes a call and then looks at the answer
 * and at the requests the server recorded. Where a request must be refused on this side, the
 * recorded count shows that nothing more went out. The last test calls the functions for error
 * texts and log cuts directly, without a server.
 */
#include <set>

#include <gtest/gtest.h>

#include "fakes/fake_server.hpp"
#include "providers/cloud_proxy.hpp"
#include "providers/cloud_reply.hpp"
#include "providers/cloud_request_body.hpp"
#include "providers/provider_json.hpp"
#include "support/log_capture.hpp"

namespace ostrel::providers {
namespace {

using fakes::FakeServer;
using fakes::ScriptedReply;
using nlohmann::ordered_json;

// LogLinesCarryNeitherTokenNorBody searches the log for this exact text, so it must not be a word
// that a log line could hold for another reason.
constexpr const char* kToken = "tok-Secret_123";
constexpr const char* kRoute = "/api/llm/completion";

// Returns the proxy itself, so it cannot use ASSERT_TRUE; a failed construction is thrown instead,
// and GoogleTest reports the exception as a failure with its message. Tests of a refused token
// call new_cloud_proxy themselves.
std::unique_ptr<CloudProxy> proxy_for(const FakeServer& fake, const std::string& token = kToken)
{
    auto proxy = new_cloud_proxy(fake.origin(), token);
    if (!proxy)
        throw std::runtime_error(proxy.error().message());
    return std::move(*proxy);
}

// Sets the messages and leaves the rest at its defaults. The log test shows one of them:
// max_tokens=4096 appears although no test sets it.
CompletionRequest hello()
{
    CompletionRequest request;
    request.messages = {{"user", "Hello", {}}};
    return request;
}

LLMChatRequest chat_hello()
{
    LLMChatRequest request;
    request.messages = {{"user", {TextBlock{"Hello"}}}};
    return request;
}

TEST(CloudProxy, PostsTheBodyWithExactlyTwoHeaders)
{
    FakeServer fake;
    // One scripted reply serves both calls below, as its content array suits complete() and chat()
    // alike.
    fake.script("POST", kRoute, {ScriptedReply::json(200, {{"content", {{{"type", "text"}, {"text", "Hi there"}}}}, {"model", "m1"}})});
    auto proxy = proxy_for(fake);
    EXPECT_EQ(proxy->name(), "cloud");
    EXPECT_EQ(proxy->default_model(), "cloud");
    EXPECT_TRUE(proxy->supports_tools("any-model", {}));

    auto answer = proxy->complete(hello(), {});
    ASSERT_TRUE(answer) << answer.error().message();
    // Without usage in the reply the field stays in the JSON as null, while an absent stop reason
    // leaves no key at all.
    EXPECT_EQ(completion_response_json(*answer).dump(), R"({"content":"Hi there","model":"m1","usage":null})");
    auto chat = proxy->chat(chat_hello(), {});
    ASSERT_TRUE(chat) << chat.error().message();

    auto requests = fake.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, kRoute);
        std::set<std::string> names;
        for (const auto& [name, value] : request.headers)
            names.insert(name);
        // Authorization and Content-Type are the two headers the proxy adds; Host and
        // Content-Length belong to the HTTP exchange itself. A further header, such as a default
        // User-Agent of the client library, fails this check.
        EXPECT_EQ(names, (std::set<std::string>{"Authorization", "Content-Length", "Content-Type", "Host"}));
        EXPECT_EQ(request.header("Authorization"), std::string("Bearer ") + kToken);
        EXPECT_EQ(request.header("Content-Type"), "application/json");
    }
    // The posted bytes must equal what the body builders return for the same request, so nothing
    // is added or reordered on the way out.
    EXPECT_EQ(requests[0].body, *build_complete_body(hello()));
    EXPECT_EQ(requests[1].body, *build_chat_body(chat_hello()));
}

TEST(CloudProxy, RepliesAndFailures)
{
    struct Case {
        const char* name;
        // Chooses the call: true runs chat(), false runs complete(). They differ on the same kind
        // of reply, as complete() needs a text block and chat() accepts an empty list of blocks.
        bool chat;
        int status;
        std::string body;
        // The answer as JSON (completion_response_json, or the chat answer's blocks and fields), or
        // the error text.
        std::string expected;
        bool is_error;
    };
    const std::string text_reply = R"({"content":[{"type":"text","text":"Hi"}],"model":"m"})";
    // An error body that is JSON gives its code and error, with UNKNOWN for an absent code and the
    // whole body when error is not a string; other bodies are quoted as they came. On success a
    // refusal is checked before the content. A stop at the output limit is an error only when
    // there is no text, and otherwise the text is returned with its stop reason. Counts are held
    // to 32 bits: 4294967296 becomes 4294967295, -3 becomes 0, and a cache count of 1.5 is left
    // out.
    const std::vector<Case> cases = {
        {"JSON error body", false, 503, R"({"code":"OVERLOADED","error":"Busy"})", "[OVERLOADED] Busy (HTTP 503 Service Unavailable)", true},
        {"error without a code", true, 401, R"({"error":"Sign in again"})", "[UNKNOWN] Sign in again (HTTP 401 Unauthorized)", true},
        {"error that is an object", false, 400, R"({"code":"BAD","error":{"why":1}})", R"([BAD] {"code":"BAD","error":{"why":1}} (HTTP 400 Bad Request))", true},
        {"empty body", false, 502, "", "Cloud API error (502 Bad Gateway): ", true},
        {"text body", true, 500, "oops\n", "Cloud API error (500 Internal Server Error): oops\n", true},
        {"unknown status", false, 599, "x", "Cloud API error (599 <unknown status code>): x", true},
        {"2xx that is not JSON", false, 200, "<html>",
         "The reply of the cloud service is not valid JSON: expected value at line 1 column 1", true},
        {"refusal before content", false, 200, R"({"stop_reason":"refusal","content":[{"type":"text","text":"no"}]})",
         "The cloud model declined to answer this request. Try rephrasing it, or use the local model.", true},
        {"refusal without content", false, 200, R"({"stop_reason":"refusal"})",
         "The cloud model declined to answer this request. Try rephrasing it, or use the local model.", true},
        {"complete without content", false, 200, R"({"model":"m"})", "Invalid response: missing content array", true},
        {"complete content not a list", false, 200, R"({"content":"Hi"})", "Invalid response: missing content array", true},
        {"cut off", false, 200, R"({"content":[],"stop_reason":"max_tokens"})", "The answer was cut off at the output limit before any text", true},
        {"context exceeded", false, 200, R"({"content":[{"type":"tool_use","id":"a","name":"b"}],"stop_reason":"model_context_window_exceeded"})",
         "The answer was cut off at the output limit before any text", true},
        {"no text", false, 200, R"({"content":[{"type":"text","text":5}],"stop_reason":"end_turn"})", "No text content in response", true},
        {"chat without content", true, 200, R"({"model":"m"})", "Missing content in response", true},
        // Answers.
        {"tool use then text", false, 200,
         R"({"content":[{"type":"tool_use","id":"a","name":"b"},{"type":"text","text":"first"},{"type":"text","text":"second"}],"model":"m"})",
         R"({"content":"first","model":"m","usage":null})", false},
        {"empty text", false, 200, R"({"content":[{"type":"text","text":""}]})", R"({"content":"","model":"unknown","usage":null})", false},
        {"cut text keeps its stop reason", false, 200,
         R"({"content":[{"type":"text","text":"Hi"}],"model":7,"stop_reason":"max_tokens","usage":{"input_tokens":12}})",
         R"({"content":"Hi","model":"unknown","usage":{"input_tokens":12,"output_tokens":0},"stop_reason":"max_tokens"})", false},
        {"usage counts", false, 201,
         R"({"content":[{"type":"text","text":"Hi"}],"model":"m","usage":{"input_tokens":4294967296,"output_tokens":-3,
             "cache_creation_input_tokens":1.5,"cache_read_input_tokens":18446744073709551615}})",
         R"({"content":"Hi","model":"m","usage":{"input_tokens":4294967295,"output_tokens":0,"cache_read_input_tokens":4294967295}})", false},
        {"empty usage", false, 200, R"({"content":[{"type":"text","text":"Hi"}],"model":"m","usage":{}})",
         R"({"content":"Hi","model":"m","usage":{"input_tokens":0,"output_tokens":0}})", false},
        {"usage not an object", false, 200, R"({"content":[{"type":"text","text":"Hi"}],"model":"m","usage":[1]})",
         R"({"content":"Hi","model":"m","usage":null})", false},
        {"chat blocks", true, 200,
         R"({"content":[{"type":"text","text":"a"},{"type":"image","source":{}},{"type":"tool_use","id":"t","name":"n","input":{"z":1,"a":2}},
             {"type":"tool_use","id":"nameless"},{"type":"thinking","thinking":"k"},{"type":"thinking","signature":"s"},
             {"type":"redacted_thinking","data":"r"},{"type":"redacted_thinking"},{"text":"untyped"},"loose",{"type":"tool_use","id":"t2","name":"m"}],
             "model":"m","stop_reason":"tool_use","usage":{"input_tokens":1,"output_tokens":2,"cache_creation_input_tokens":3}})",
         R"({"blocks":["text a","tool_use t n {\"z\":1,\"a\":2}","thinking k -","thinking  s","redacted r","tool_use t2 m null"],
             "model":"m","stop_reason":"tool_use","usage":{"input_tokens":1,"output_tokens":2,"cache_creation_input_tokens":3}})", false},
        {"chat without usable blocks", true, 200, R"({"content":[{"type":"image"}],"stop_reason":"end_turn"})",
         R"({"blocks":[],"model":"unknown","stop_reason":"end_turn","usage":null})", false},
    };

    // Turns a chat answer into JSON with one short string for each block, so that a row can state
    // the expected blocks in order. A tool use without input shows as null, and thinking without
    // its text as an empty string, hence the two spaces in "thinking  s".
    auto describe = [](const LLMChatResponse& response) {
        ordered_json blocks = ordered_json::array();
        for (const auto& block : response.content) {
            if (const auto* text = std::get_if<TextBlock>(&block))
                blocks.push_back("text " + text->text);
            else if (const auto* use = std::get_if<ToolUseBlock>(&block))
                blocks.push_back("tool_use " + use->id + " " + use->name + " " + use->input.dump());
            else if (const auto* thinking = std::get_if<ThinkingBlock>(&block))
                blocks.push_back("thinking " + thinking->thinking + " " + thinking->signature.value_or("-"));
            else if (const auto* redacted = std::get_if<RedactedThinkingBlock>(&block))
                blocks.push_back("redacted " + redacted->data);
        }
        // Absent values are written as null and not left out, so each row has to state them.
        return ordered_json{{"blocks", blocks},
                            {"model", response.model},
                            {"stop_reason", response.stop_reason ? ordered_json(*response.stop_reason) : ordered_json()},
                            {"usage", response.usage ? usage_json(*response.usage) : ordered_json()}};
    };

    FakeServer fake;
    // One proxy serves all the rows, so a failed exchange must not spoil the next one.
    auto proxy = proxy_for(fake);
    for (const auto& c : cases) {
        // Scripting the route again puts the reply of this row in place of the last one. The
        // content type says JSON even for <html> or oops, so the outcome has to come from the body
        // itself.
        fake.script("POST", kRoute, {ScriptedReply::text(c.status, c.body, "application/json")});
        // The alternative held tells success from failure: JSON for an answer, a string for an
        // error text.
        std::variant<ordered_json, std::string> outcome;
        if (c.chat) {
            auto answer = proxy->chat(chat_hello(), {});
            outcome = answer ? std::variant<ordered_json, std::string>(describe(*answer)) : answer.error().message();
        } else {
            auto answer = proxy->complete(hello(), {});
            outcome = answer ? std::variant<ordered_json, std::string>(completion_response_json(*answer)) : answer.error().message();
        }
        if (c.is_error) {
            // The text after << is evaluated only when the assertion fails. The variant then holds
            // the other alternative, so std::get does not throw.
            ASSERT_TRUE(std::holds_alternative<std::string>(outcome)) << c.name << ": " << std::get<ordered_json>(outcome).dump();
            EXPECT_EQ(std::get<std::string>(outcome), c.expected) << c.name;
        } else {
            ASSERT_TRUE(std::holds_alternative<ordered_json>(outcome)) << c.name << ": " << std::get<std::string>(outcome);
            // The expected text is parsed and dumped again to drop the line breaks and indentation
            // of the raw strings. ordered_json keeps the order of keys, so that order is part of
            // the comparison.
            EXPECT_EQ(std::get<ordered_json>(outcome).dump(), ordered_json::parse(c.expected).dump()) << c.name;
        }
    }
}

TEST(CloudProxy, ARedirectIsAFailureAndIsNotFollowed)
{
    FakeServer fake;
    ScriptedReply moved;
    moved.status = 301;
    moved.redirect = "/api/llm/other";
    fake.script("POST", kRoute, {moved});
    // The target of the redirect would answer with a good reply, so following it would show up as
    // a success and as a second request.
    fake.script("POST", "/api/llm/other", {ScriptedReply::json(200, {{"content", ordered_json::array()}})});
    auto answer = proxy_for(fake)->chat(chat_hello(), {});
    ASSERT_FALSE(answer);
    // The message ends after the colon and a space because the redirect has no body to quote.
    EXPECT_EQ(answer.error().message(), "Cloud API error (301 Moved Permanently): ");
    ASSERT_EQ(fake.request_count(), 1u);
    EXPECT_EQ(fake.requests()[0].path, kRoute);
}

TEST(CloudProxy, ATokenThatCouldSplitAHeaderIsRefusedBeforeAnythingIsSent)
{
    FakeServer fake;
    fake.script("POST", kRoute, {ScriptedReply::json(200, {{"content", ordered_json::array()}})});
    // A line break in the token would end the Authorization header and begin another. The cases
    // also cover NUL, tab, escape and delete. The one with NUL gives its length, 3, because a
    // string built from the bare literal would stop after the a.
    for (const std::string& token : {std::string("abc\r\nX-Evil: 1"), std::string("abc\n"), std::string("a\0b", 3), std::string("a\tb"),
                                    std::string("a\x1b"), std::string("a\x7f")}) {
        auto proxy = new_cloud_proxy(fake.origin(), token);
        ASSERT_FALSE(proxy);
        EXPECT_EQ(proxy.error().message(), "The sign-in token holds a control character and cannot be sent. Sign in again.");
    }
    auto empty = new_cloud_proxy(fake.origin(), "");
    ASSERT_FALSE(empty);
    // An empty token has a message of its own, which keeps "not signed in" apart from a token that
    // cannot be sent.
    EXPECT_EQ(empty.error().message(), "Cloud mode requires authentication token");
    EXPECT_EQ(fake.request_count(), 0u);
}

TEST(CloudProxy, EmbedFailsWithoutAConnection)
{
    FakeServer fake;
    auto result = proxy_for(fake)->embed(EmbeddingRequest{{"text"}, std::nullopt}, {});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "Cloud proxy does not support embeddings; embeddings run on the local engine.");
    // The refusal comes before any traffic: the server is running and has still seen no request.
    EXPECT_EQ(fake.request_count(), 0u);
}

TEST(CloudProxy, TheLargestBodyIsPostedByteForByteAndOneByteMoreIsNot)
{
    FakeServer fake;
    fake.script("POST", kRoute, {ScriptedReply::json(200, {{"content", ordered_json::array()}})});
    auto proxy = proxy_for(fake);
    // Image data made of the letter A needs no escaping in JSON, so each further byte of data
    // makes the body exactly one byte longer.
    auto request_of = [](std::size_t data_bytes) {
        LLMChatRequest request;
        request.messages = {{"user", {ImageBlock{"image/png", std::string(data_bytes, 'A'), std::nullopt, std::nullopt}}}};
        return request;
    };
    // What surrounds the data has the same length for any amount of it, so one small request is
    // enough to measure it. With an overhead of 150 bytes, for example, data of the limit less 150
    // would fill the body exactly.
    const std::size_t overhead = build_chat_body(request_of(10'000))->size() - 10'000;

    const auto exact = request_of(CLOUD_BODY_LIMIT - overhead);
    const auto expected_body = *build_chat_body(exact);
    // Checks the sum before it is relied on: if the builder began to encode the data differently,
    // the test would stop here and not at a misleading later line.
    ASSERT_EQ(expected_body.size(), CLOUD_BODY_LIMIT);
    auto sent = proxy->chat(exact, {});
    ASSERT_TRUE(sent) << sent.error().message();
    ASSERT_EQ(fake.request_count(), 1u);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both bodies, which are megabytes
    // long, on a failure.
    EXPECT_TRUE(fake.requests()[0].body == expected_body);

    auto refused = proxy->chat(request_of(CLOUD_BODY_LIMIT - overhead + 1), {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(),
              "Request is too large to send (9 MB, limit 10 MB). Remove some attached images or start a new conversation.");
    // Still the one request from before, so the body that is a byte too long was refused without
    // being posted.
    EXPECT_EQ(fake.request_count(), 1u);
}

TEST(CloudProxy, LogLinesCarryNeitherTokenNorBody)
{
    FakeServer fake;
    // The replies are used in order: the first answers complete(), the second makes chat() fail
    // with a long body.
    fake.script("POST", kRoute,
                {ScriptedReply::json(200, {{"content", {{{"type", "text"}, {"text", "reply"}}}}, {"model", "m"},
                                           {"usage", {{"input_tokens", 3}, {"output_tokens", 4}}}}),
                 ScriptedReply::text(500, std::string(600, 'e') + "TAIL")});
    auto proxy = proxy_for(fake);
    // The capture begins after the proxy is made, so the list below holds the lines of the two
    // calls alone.
    testing::LogCapture log;

    CompletionRequest request = hello();
    request.messages[0].content = "CONFIDENTIAL";
    request.options.model_mode = "fast";
    request.options.system = "sys";
    ASSERT_TRUE(proxy->complete(request, {}));
    LLMChatRequest chat = chat_hello();
    chat.messages[0].content = {TextBlock{"CONFIDENTIAL"}};
    chat.tools = {{"t", "d", ordered_json::object()}};
    ASSERT_FALSE(proxy->chat(chat, {}));

    const std::string target = "ostrel_lib::providers::cloud_proxy: ";
    const std::string url = fake.origin() + kRoute;
    // The list is exact, so a new log line fails the test until it is added. Texts appear as
    // lengths, 5 for reply and 3 for sys. The error body has 600 letters and then TAIL, and the
    // log keeps the first 500 characters.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               target + "[Cloud] complete() POST " + url + " mode=some(\"fast\") max_tokens=4096 messages=1 system_len=3",
                               target + "[Cloud] complete() ok model=m content_len=5 stop_reason=none usage=input=3 output=4",
                               target + "[Cloud] chat() POST " + url + " mode=none max_tokens=4096 messages=1 tools=1 system_len=0",
                               target + "[Cloud] chat() error status=500 Internal Server Error body=" + std::string(500, 'e'),
                           }));
    // Repeats the point of the test apart from the wording above, so it still holds if someone
    // updates the expected lines.
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.find(kToken), std::string::npos) << line;
        EXPECT_EQ(line.find("CONFIDENTIAL"), std::string::npos) << line;
    }
}

TEST(CloudProxy, StoppingTheCallerAbandonsTheExchange)
{
    FakeServer fake;
    ScriptedReply slow = ScriptedReply::json(200, {{"content", ordered_json::array()}});
    // Far longer than the test should take: the call has to end through the stop request and not
    // by receiving this reply.
    slow.delay = std::chrono::seconds(30);
    fake.script("POST", kRoute, {slow});
    auto proxy = proxy_for(fake);
    std::stop_source stop;
    // chat() blocks the test's own thread, so the stop has to come from another. It waits until
    // the server has seen the request, which places the stop in the middle of the exchange and not
    // before it; the wait itself ends after 10 seconds at the latest.
    std::thread stopper([&] {
        fake.wait_for_requests(1, std::chrono::seconds(10));
        stop.request_stop();
    });
    auto answer = proxy->chat(chat_hello(), stop.get_token());
    // Joined before the first assertion, since a failed ASSERT_FALSE returns at once and
    // destroying a thread that is still joinable ends the whole program.
    stopper.join();
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().message(), "The request to " + fake.origin() + kRoute + " was stopped.");
}

TEST(CloudReply, ErrorTextsAndLogCuts)
{
    // A body that is JSON but not an object has no error field, so it is quoted whole, with its
    // own quotation marks.
    EXPECT_EQ(cloud_error_message(429, R"("slow down")"), R"([UNKNOWN] "slow down" (HTTP 429 Too Many Requests))");
    // A code counts only as a string: the number 7 is passed over for UNKNOWN, while the error
    // text beside it is still used.
    EXPECT_EQ(cloud_error_message(403, R"({"code":7,"error":"no"})"), "[UNKNOWN] no (HTTP 403 Forbidden)");
    // The cut counts characters and not bytes: the seven kept here take eight bytes, because é is
    // two bytes long.
    EXPECT_EQ(first_characters("héllo wörld", 7), "héllo w");
    // The invalid byte becomes the replacement character U+FFFD and counts as one of the four. The
    // literal is split after \xff because a hex escape would otherwise take in the c and d that
    // follow.
    EXPECT_EQ(first_characters("ab\xff" "cd", 4), "ab\xEF\xBF\xBD" "c");
    EXPECT_EQ(optional_text_for_log(std::nullopt), "none");
    // The quotes and the some() keep a stop reason that reads "none" apart from one that is
    // absent.
    EXPECT_EQ(optional_text_for_log("end_turn"), "some(\"end_turn\")");
}

} // namespace
} // namespace ostrel::providers
