// The token ratio: the reading of a "/tokenize" reply and the ratio as tables, the cases that never
// touch the engine, the fallback without a chat model, and measurements against the build's
// llama-server on the tiny model.

#include "ostrels/run/token_ratio.hpp"

#include "engine/chat_engine.hpp"
#include "engine/sidecar.hpp"
#include "ostrel_run_fixture.hpp"
#include "ostrels/run/run_sizing.hpp"
#include "support/log_capture.hpp"

namespace ostrel::testing {
namespace {

using providers::ProviderType;

// Each row feeds one reply to read_tokenize_reply, without any server, and states either the count
// or the exact error text.
TEST(TokenRatio, TheReplyIsReadForItsTokensArray)
{
    // The variant's alternative states the outcome: a number means success with that count, a
    // string means failure with that message.
    struct Case {
        long status;
        std::string body;
        std::variant<std::uint64_t, std::string> expected;
    };
    // The status is judged before the body: 500 with a sound tokens array is still an HTTP error,
    // while 204 is read like 200. Elements are counted whatever they hold, so the two pairs [1,
    // "a"] and [2, "b"] make 2. An empty array is a valid 0, but a reply without an array under
    // "tokens" is an error.
    const Case cases[] = {
        {200, R"({"tokens": [1, 2, 3]})", std::uint64_t{3}},
        {200, R"({"tokens": [], "other": 1})", std::uint64_t{0}},
        {204, R"({"tokens": [[1, "a"], [2, "b"]]})", std::uint64_t{2}},
        {500, R"({"tokens": [1]})", "tokenize: HTTP 500 Internal Server Error"},
        {404, "", "tokenize: HTTP 404 Not Found"},
        {401, "", "tokenize: HTTP 401 Unauthorized"},
        {200, "not json", "tokenize: bad JSON"},
        {200, "", "tokenize: bad JSON"},
        {200, R"({"tokens": 42})", "tokenize: no tokens array"},
        {200, "[1, 2, 3]", "tokenize: no tokens array"},
        {200, R"({"tokenz": []})", "tokenize: no tokens array"},
    };
    for (const Case& c : cases) {
        auto count = read_tokenize_reply(engine::HttpReply{c.status, c.body});
        // ASSERT stops the test before a failed result is dereferenced, or before error() is asked
        // of a successful one.
        if (const auto* tokens = std::get_if<std::uint64_t>(&c.expected)) {
            ASSERT_TRUE(count) << c.body << ": " << count.error().message();
            EXPECT_EQ(*count, *tokens) << c.body;
        } else {
            ASSERT_FALSE(count) << c.body;
            EXPECT_EQ(count.error().message(), std::get<std::string>(c.expected)) << c.status << " " << c.body;
        }
    }
}

// The ratio is in thousandths of an estimate of one token per four bytes, plus five percent. For
// 2000 tokens in 4000 bytes the estimate is 1000, the quotient 2000 and the result 2100.
TEST(TokenRatio, TheRatioIsFivePercentAboveTheQuotientAndNeverBelow1000)
{
    struct Case {
        std::uint64_t tokens;
        std::uint64_t bytes;
        std::uint32_t expected;
    };
    // The estimate rounds up: 10 bytes give 3, so 3 tokens are parity and yield 1050, and a single
    // byte still counts as 1. Zero bytes give 1000 instead of a division by zero. The largest
    // token count must end at the 32-bit maximum; a wrapped product would give a small, plausible
    // ratio.
    const Case cases[] = {
        {1000, 4000, 1050},
        {800, 4000, 1000}, // 840, raised
        {3, 10, 1050},     // estimate 3
        {1, 1, 1050},
        {2000, 4000, 2100},
        {7, 4000, 1000},
        {5, 0, 1000}, // nothing sent
        {std::numeric_limits<std::uint64_t>::max(), 4, std::numeric_limits<std::uint32_t>::max()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(token_ratio_of(c.tokens, c.bytes), c.expected) << c.tokens << " / " << c.bytes;
}

// 1000 is the neutral ratio. Blank covers the no-break space U+00A0 as well as ASCII white space,
// so such a sample is treated like an empty one.
TEST_F(OstrelRunTest, TheCloudAndBlankSamplesAreNotMeasured)
{
    ASSERT_NO_FATAL_FAILURE(start());
    LogCapture log;
    EXPECT_EQ(measure_token_ratio(*app, ProviderType::Cloud, "any text at all"), 1000u);
    EXPECT_EQ(measure_token_ratio(*app, ProviderType::Local, " \n\t\u00a0\r\n"), 1000u);
    EXPECT_EQ(measure_token_ratio(*app, ProviderType::Local, ""), 1000u);
    // The streamed front() is evaluated only when the check fails, and then there is at least one
    // line.
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
    // Health is still Stopped, which shows that none of the three calls started the engine.
    EXPECT_EQ(app->services().get<engine::ChatEngineHandle>().engine_status_snapshot().health, engine::EngineHealth::Stopped);
}

// No model is installed here, so the local measurement cannot start an engine. It returns 1700,
// not the neutral 1000, and logs the reason.
TEST_F(OstrelRunTest, WithoutAChatModelTheFallbackIsUsed)
{
    ASSERT_NO_FATAL_FAILURE(start());
    LogCapture log;
    EXPECT_EQ(measure_token_ratio(*app, ProviderType::Local, "Some text."), 1700u);
    EXPECT_TRUE(log.contains("ostrel_lib::commands::ostrels: [batch] token ratio: local engine unavailable, using fallback: "
                             "no chat model is downloaded \u2014 open Settings \u2192 Models to download one"))
        << (log.lines().empty() ? "" : log.lines().back());
}

// The tokens the running server counts in `text`, asked directly.
std::uint64_t tokens_of(App& app, const std::string& text)
{
    // The checks are EXPECT because gtest's ASSERT macros need a function returning void. Each
    // failure is therefore followed by a path that yields 0 and does not dereference an empty
    // result.
    auto endpoint = app.services().get<engine::ChatEngineHandle>().chat_server_base_url();
    EXPECT_TRUE(endpoint);
    if (!endpoint)
        return 0;
    auto request = engine::sidecar_post(*endpoint, "/tokenize");
    request.headers.push_back({"Content-Type", "application/json"});
    request.body = nlohmann::json{{"content", text}}.dump();
    auto reply = engine::send_http(request);
    EXPECT_TRUE(reply) << reply.error().message();
    // A failed request is turned into a failed count, so read_tokenize_reply is not handed a
    // missing reply.
    auto count = reply ? read_tokenize_reply(*reply) : Result<std::uint64_t>(fail("no reply"));
    EXPECT_TRUE(count) << count.error().message();
    return count.value_or(0);
}

// Expected ratios are computed from the server's own count through token_ratio_of, so the test
// does not depend on the tiny model's vocabulary.
TEST_F(OstrelRunTest, TheRunningServerTokenizesTheCutSample)
{
    install_tiny_model(models(), TinyModelInstall{.id = "tiny-chat", .role = "chat"});
    ASSERT_NO_FATAL_FAILURE(start());
    LogCapture log;
    const std::string sample = "Umowa najmu lokalu u\u017cytkowego zawarta w Krakowie. ";
    // This call brings the engine up. tokens_of needs a running server, so it can be used only
    // after it.
    const std::uint32_t ratio = measure_token_ratio(*app, ProviderType::Local, sample);
    EXPECT_EQ(app->services().get<engine::ChatEngineHandle>().engine_status_snapshot().health, engine::EngineHealth::Ready);
    // size() counts bytes, not characters: the two-byte letter in the sample adds 2 to the
    // divisor's input.
    EXPECT_EQ(ratio, token_ratio_of(tokens_of(*app, sample), sample.size()));
    EXPECT_GE(ratio, 1000u);
    EXPECT_FALSE(log.contains("fallback")) << log.lines().back();

    // Byte 65,536 falls inside a two-byte character: the sample sent ends before it.
    std::string wide = std::string(65535, 'a');
    // The letters start at byte 65,536 and take two bytes each, so the loop stops at 70,001 bytes.
    // A cut at exactly 65,536 would keep half of the first letter; the expected sample is the
    // 65,535 bytes before it.
    while (wide.size() < 70000)
        wide += "\u017c";
    const std::string sent = wide.substr(0, 65535);
    EXPECT_EQ(measure_token_ratio(*app, ProviderType::Local, wide), token_ratio_of(tokens_of(*app, sent), sent.size()));

    // The overhead of a local run reads the window of the server that now runs.
    const PromptOverhead overhead = estimate_ostrel_overhead(*app, *db, *registry, "summarize", ProviderType::Local);
    EXPECT_EQ(overhead.context_window, app->services().get<engine::ChatEngineHandle>().running_context_size());
}

} // namespace
} // namespace ostrel::testing
