// The turn's token estimates and the fitting of a request: tables of real request messages, each
// with the reserve, the used tokens and the messages as they are afterwards.

#include <limits>

#include <gtest/gtest.h>

#include "chat_turn/context_budget.hpp"
#include "chat_turn/request_fitting.hpp"
#include "chat_turn/message_text.hpp"
#include "support/log_capture.hpp"

namespace ostrel::chat_turn {
namespace {

using namespace testing; // the message builders

// Follows a request's size from estimate to fit: blocks are turned into tokens, a budget tracks
// the tokens used, and fitting edits the messages until there is room for the reply. Token room
// and image bytes are separate limits, each with its own fitting function. Both functions change
// the message list and the budget together, so the tests compare the two after each call. The turn
// markers decide which thinking may be removed.
TEST(ContextBudget, StartsFromTheProviderAndTheRunningContext)
{
    struct Case {
        bool is_cloud;
        std::optional<std::uint32_t> running;
        std::uint32_t window, output;
    };
    // A cloud provider gets 200,000 and 4096 even when a local context is running. Otherwise the
    // window is the running context, or 8192 without one, and the output is an eighth of it, at
    // most 2048: 12000 gives 1500, 16383 gives 2047, and 49152 stops at 2048.
    const Case cases[] = {
        {true, 32768, 200'000, 4096}, {false, std::nullopt, 8192, 1024}, {false, 12000, 12000, 1500},
        {false, 16383, 16383, 2047},  {false, 16384, 16384, 2048},        {false, 49152, 49152, 2048},
    };
    for (const auto& each : cases) {
        auto budget = initial_context_budget(each.is_cloud, each.running, 700);
        EXPECT_EQ(budget.context_window, each.window) << each.running.value_or(0);
        EXPECT_EQ(budget.output_budget, each.output) << each.running.value_or(0);
        EXPECT_EQ(budget.used_tokens, 700U);
    }

    // The fields are window, output and used. Adding 1000 to this value passes the 32-bit maximum;
    // wrapping would leave 704 and make a full context look almost empty.
    ContextBudget budget{8192, 1024, 4'294'967'000U};
    budget.add_used(1000);
    EXPECT_EQ(budget.used_tokens, std::numeric_limits<std::uint32_t>::max()) << "saturates";
    budget.free_used(4'294'967'295U);
    budget.free_used(5);
    EXPECT_EQ(budget.used_tokens, 0U) << "stops at 0";
    // Headroom is the window less the used tokens and a margin of 256. Here 192 tokens remain,
    // fewer than the margin, so an unsigned subtraction has to stop at 0.
    EXPECT_EQ(output_headroom({8192, 0, 8000}), 0U) << "the margin is never negative";
}

TEST(TokenEstimate, CountsEveryBlockKind)
{
    struct Case {
        const char* name;
        std::vector<ContentBlock> blocks;
        ThinkingTokens thinking;
        std::uint32_t tokens;
    };
    // Text costs its bytes divided by four, rounded up: "żółw" has 4 letters but 7 bytes, so 2
    // tokens. An image costs width times height over 750, held between 64 and 3278, or 1600 when a
    // dimension is missing. The product needs 64 bits: in 32 bits the largest sides would multiply
    // to 1 and count as the smallest image.
    const Case cases[] = {
        {"empty text", {text("")}, ThinkingTokens::Counted, 0},
        {"a byte is a whole token", {text("a")}, ThinkingTokens::Counted, 1},
        {"four bytes one token, five two", {text("abcd"), text("abcde")}, ThinkingTokens::Counted, 3},
        {"multi-byte text by bytes", {text("żółw")}, ThinkingTokens::Counted, 2},
        {"image without size", {ImageBlock{"image/png", "AAAA", std::nullopt, 10}}, ThinkingTokens::Counted, 1600},
        {"1000 x 1000", {image(1000, 1000)}, ThinkingTokens::Counted, 1333},
        {"a small image counts at least 64", {image(10, 10)}, ThinkingTokens::Counted, 64},
        {"a large image at most 3278", {image(10000, 10000)}, ThinkingTokens::Counted, 3278},
        {"a product beyond 32 bits", {image(4'294'967'295U, 4'294'967'295U)}, ThinkingTokens::Counted, 3278},
        // "search" (6 bytes: 2) and {"query":"x"} (13 bytes: 4); the id does not count.
        {"tool use: name and compact input", {tool_use("search")}, ThinkingTokens::Counted, 6},
        {"tool result: content and image", {result("id-1", "12345678", result_image(1000, 1000))},
         ThinkingTokens::Counted, 1335},
        {"thinking counted", {thinking("12345678")}, ThinkingTokens::Counted, 2},
        {"thinking skipped", {thinking("12345678")}, ThinkingTokens::Skipped, 0},
        {"redacted thinking is free", {redacted()}, ThinkingTokens::Counted, 0},
    };
    for (const auto& each : cases)
        EXPECT_EQ(estimate_block_tokens(each.blocks, each.thinking), each.tokens) << each.name;
}

TEST(FitOutputReserve, EvictsHistoryInItsOrderUntilTheReserveFits)
{
    struct Case {
        const char* name;
        ContextBudget budget;
        std::vector<LLMChatMessage> messages;
        TurnMarkers markers;
        // The output space granted. It follows the headroom rather than output_budget: 8192 - 7000
        // - 256 = 936 in the first row, and 1626 in a later row whose output_budget is 1024.
        std::uint32_t reserve;
        std::uint32_t used_after;
        std::string messages_after; // empty: unchanged
    };
    const std::string thought(400, 't');  // 100 tokens
    const std::string found(4000, 'f');   // 1000 tokens
    // Evicting frees the old cost less that of the text left behind. An image of 1333 tokens
    // leaves a 7-token note, so 7636 falls to 6310. Resent reasoning frees 100, which lifts the
    // headroom only from 300 to 400, so the tool result goes too and frees 1000 - 8 = 992, giving
    // 6544. With nothing to evict the reserve is still 512, more than the headroom of 300 but
    // within the 556 tokens left in the window.
    const Case cases[] = {
        {"headroom 936: all of it, nothing evicted", {8192, 1024, 7000},
         {user({text("q"), image(1000, 1000)}), user({text("r")})}, {}, 936, 7000, ""},
        {"a large window: at most 4096", {200'000, 4096, 1000}, {user({text("q")})}, {.is_cloud = true}, 4096, 1000, ""},
        {"after a cut answer: up to 8192", {200'000, 4096, 1000}, {user({text("q")})},
         {.is_cloud = true, .larger_budget = true}, 8192, 1000, ""},
        {"after a cut answer the headroom still caps it", {8192, 1024, 1936}, {user({text("q")})},
         {.larger_budget = true}, 6000, 1936, ""},
        {"headroom 300: the old image goes, then this turn's thinking (cloud)", {8192, 1024, 7636},
         {user({text("look"), image(1000, 1000)}), assistant({thinking("plan"), tool_use("search")}),
          user({result("call-search", "ok")})},
         {.turn_start = 0, .is_cloud = true}, 1626, 6310,
         "user: [text look] [text [attached image: image/png]]\nassistant: [tool_use search]\nuser: [result ok]\n"},
        {"resent reasoning goes before tool results (local)", {8192, 1024, 7636},
         {user({text("q")}), assistant({thinking(thought), tool_use("search")}), user({result("call-search", found)})},
         {.turn_start = 0, .resend_from = 0}, 1392, 6544,
         "user: [text q]\nassistant: [tool_use search]\nuser: [result [result evicted to fit context]]\n"},
        {"without resent reasoning thinking is never dropped for room", {8192, 1024, 7636},
         {user({text("q")}), assistant({thinking(thought), tool_use("search")}), user({result("call-search", found)})},
         {.turn_start = 0}, 1292, 6644,
         "user: [text q]\nassistant: [thinking] [tool_use search]\nuser: [result [result evicted to fit context]]\n"},
        {"nothing to evict: 512, and no thinking removed", {8192, 1024, 7636},
         {user({text("q")}), assistant({thinking("t"), text("a")})}, {.turn_start = 0, .is_cloud = true}, 512, 7636, ""},
        {"nothing to evict with a larger budget: still 512", {8192, 1024, 7636}, {user({text("q")})},
         {.larger_budget = true}, 512, 7636, ""},
        {"an image in the last message is never degraded for room", {8192, 1024, 7636},
         {user({text("q"), image(1000, 1000)})}, {}, 512, 7636, ""},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        ContextBudget budget = each.budget;
        // Fitting edits the list in place, so it works on a copy and the table's own messages stay
        // available for the comparison below.
        auto messages = each.messages;
        EXPECT_EQ(fit_output_reserve(budget, messages, each.markers), each.reserve);
        // In the cloud row the thinking that is dropped frees no tokens: the whole fall of 1326
        // comes from the image.
        EXPECT_EQ(budget.used_tokens, each.used_after);
        EXPECT_EQ(describe(messages), each.messages_after.empty() ? describe(each.messages) : each.messages_after);
    }
}

TEST(FitOutputReserve, LogsEachEviction)
{
    ::ostrel::testing::LogCapture log;
    ContextBudget budget{8192, 1024, 7636};
    // One candidate of each kind, with plain text last, so that none of them is in the final
    // message.
    std::vector<LLMChatMessage> messages = {user({image(1000, 1000)}), assistant({thinking("t"), tool_use("search")}),
                                            user({result("call-search", std::string(4000, 'f'))}), user({text("q")})};
    // The image frees 1326 tokens and lifts the headroom from 300 to 1626, so the loop ends before
    // it reaches the reasoning.
    fit_output_reserve(budget, messages, {.turn_start = 0, .resend_from = 0, .is_cloud = false});
    EXPECT_TRUE(log.contains("ostrel_lib::services::chat: [Chat] degrading oldest history image to make room for output reserve"));
    EXPECT_FALSE(log.contains("evicting oldest tool result")) << "the image alone made room";

    // The list keeps its edits from the first call, so the image is already gone. Headroom starts
    // at 36, the reasoning adds 1, and only the tool result's 992 brings it to 1029.
    budget = {8192, 1024, 7900};
    fit_output_reserve(budget, messages, {.turn_start = 0, .resend_from = 0});
    EXPECT_TRUE(log.contains("[Chat] dropping oldest resent reasoning to make room for output reserve"));
    EXPECT_TRUE(log.contains("[Chat] evicting oldest tool result to make room for output reserve"));
}

TEST(EvictOldestToolResult, TakesTheOldestNotYetEvictedResult)
{
    // The first result already holds the eviction text but still carries an image, so the text
    // alone does not mark it as finished.
    std::vector<LLMChatMessage> messages = {
        user({result("a", std::string(kEvictedToolResult), result_image(1000, 1000))}),
        user({text("between"), result("b", "0123456789012345678901234567890123456789")}),
    };
    EXPECT_EQ(evict_oldest_tool_result(messages), 1333U) << "an evicted text with an image left is evicted again";
    EXPECT_EQ(evict_oldest_tool_result(messages), 2U) << "40 bytes are 10 tokens, less the 8 of the eviction text";
    // Both results are now bare eviction texts. Returning no value, rather than 0, tells the
    // caller that nothing is left to evict.
    EXPECT_EQ(evict_oldest_tool_result(messages), std::nullopt);
    EXPECT_EQ(describe(messages), "user: [result [result evicted to fit context]]\n"
                                  "user: [text between] [result [result evicted to fit context]]\n");
    // Only the content is replaced; the block and its id remain, so the tool call keeps its
    // matching result.
    const auto& kept = std::get<ToolResultBlock>(messages[1].content[1]);
    EXPECT_EQ(kept.tool_use_id, "b") << "the call stays answered";
}

TEST(FitRequestBytes, DegradesImagesUntilTheCloudRequestFits)
{
    struct Case {
        const char* name;
        std::vector<LLMChatMessage> messages;
        TurnMarkers markers;
        bool degraded;
        std::uint32_t used_after;
        std::string messages_after; // empty: unchanged
    };
    // The data counts here, not the dimensions: 6,500,000 bytes pass and 7,000,000 do not. In the
    // first row dropping the older 4,000,000 leaves 3,000,000, so the newer image stays. That
    // small image costs 64 tokens and its note 7, hence the 57. An image inside a tool result
    // leaves no note, so all 1333 tokens come back.
    const Case cases[] = {
        {"the older image goes first, then this turn's thinking",
         {user({image(100, 100, 4'000'000)}), assistant({thinking("t"), text("a")}),
          user({text("q"), image(100, 100, 3'000'000)})},
         {.turn_start = 0, .is_cloud = true}, true, 10'000 - 57,
         "user: [text [attached image: image/png]]\nassistant: [text a]\nuser: [text q] [image]\n"},
        {"the last message's image when no other is left",
         {user({text("q"), result("r", "shot", result_image(1000, 1000, 7'000'000))})}, {.is_cloud = true}, true,
         10'000 - 1333, "user: [text q] [result shot]\n"},
        {"under the limit nothing changes", {user({image(100, 100, 6'500'000)}), user({text("q")})},
         {.turn_start = 0, .is_cloud = true}, false, 10'000, ""},
        {"the local engine has no byte limit", {user({image(100, 100, 7'000'000)}), user({text("q")})}, {}, false,
         10'000, ""},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        // The window is nearly empty, so whatever is removed goes because of bytes and not for
        // token room.
        ContextBudget budget{200'000, 4096, 10'000};
        auto messages = each.messages;
        EXPECT_EQ(fit_request_bytes(budget, messages, each.markers), each.degraded);
        EXPECT_EQ(budget.used_tokens, each.used_after);
        EXPECT_EQ(describe(messages), each.messages_after.empty() ? describe(each.messages) : each.messages_after);
        // Rows without a change are held to their original size, since the local row stays above
        // the cloud limit.
        EXPECT_LE(request_image_bytes(messages), each.degraded ? kCloudImageBytesLimit : request_image_bytes(each.messages));
    }
}

TEST(DropTurnThinking, RemovesOnlyThisTurnsAssistantReasoningForTheCloud)
{
    // Thinking appears in three places: before the turn, in this turn's assistant message and in a
    // user message. With the turn starting at index 1, only the two blocks of the middle kind may
    // go, one of them redacted.
    const std::vector<LLMChatMessage> messages = {
        assistant({thinking("before"), text("old answer")}),
        user({text("q")}),
        assistant({redacted(), thinking("now"), tool_use("search")}),
        user({result("call-search", "r"), thinking("not the assistant's")}),
    };
    ::ostrel::testing::LogCapture log;
    auto edited = messages;
    drop_turn_thinking(edited, {.turn_start = 1, .is_cloud = true});
    EXPECT_EQ(describe(edited), "assistant: [thinking] [text old answer]\nuser: [text q]\n"
                                "assistant: [tool_use search]\nuser: [result r] [thinking]\n");
    EXPECT_TRUE(log.contains("[Chat] history edited mid-turn: dropped 2 thinking block(s) of this turn"));

    // Each marker alone changes nothing: removal needs both a cloud provider and a known start of
    // the turn.
    for (const TurnMarkers markers : {TurnMarkers{.is_cloud = true}, TurnMarkers{.turn_start = 0}}) {
        edited = messages;
        drop_turn_thinking(edited, markers);
        EXPECT_EQ(describe(edited), describe(messages));
    }
}

} // namespace
} // namespace ostrel::chat_turn
