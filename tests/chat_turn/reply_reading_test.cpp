// Reading a reply or a failed call, and the texts the turn hands back.

#include <gtest/gtest.h>

#include "chat_turn/message_text.hpp"
#include "chat_turn/reply_reading.hpp"

namespace ostrel::chat_turn {
namespace {

using namespace testing; // the message builders

// Tables pin down how a finished reply, a tool result and a failed call are sorted, since those
// answers decide whether a turn goes on, stops for the user or keeps a partial answer.
// Classification looks at the stop reason before the blocks. Errors are recognised from their
// display text alone. The last test fixes the exact strings that are put together for the user.
TEST(ClassifyReply, ByStopReasonFirstThenByContent)
{
    struct Case {
        const char* name;
        std::vector<ContentBlock> blocks;
        std::optional<std::string> stop_reason;
        ReplyKind kind;
    };
    // A max_tokens reply is CutOff both with a tool call and with no blocks at all. A stop reason
    // without a meaning of its own, such as "something new", leaves the decision to the blocks:
    // thinking and blank text count as nothing, while a tool result counts even when its content
    // is empty.
    const Case cases[] = {
        {"context full", {text("partial")}, "model_context_window_exceeded", ReplyKind::ContextFull},
        {"refused", {text("no")}, "refusal", ReplyKind::Refused},
        {"cut off whatever it holds", {tool_use("search")}, "max_tokens", ReplyKind::CutOff},
        {"cut off with nothing", {}, "max_tokens", ReplyKind::CutOff},
        {"thinking and blank text only", {thinking("hm"), text(" \n\t ")}, std::nullopt, ReplyKind::Empty},
        {"no blocks", {}, "end_turn", ReplyKind::Empty},
        {"redacted thinking only", {redacted()}, "end_turn", ReplyKind::Empty},
        {"a text", {thinking("hm"), text(" answer ")}, "end_turn", ReplyKind::HasContent},
        {"a tool use", {tool_use("search")}, "tool_use", ReplyKind::HasContent},
        {"an image", {image(10, 10)}, std::nullopt, ReplyKind::HasContent},
        {"a tool result", {result("id", "")}, "something new", ReplyKind::HasContent},
    };
    for (const auto& each : cases)
        EXPECT_EQ(classify_reply(each.blocks, each.stop_reason), each.kind) << each.name;
}

TEST(UserStopResult, DependsOnTheTool)
{
    const std::string card = R"(AGENT_STOP:CHOICE_RESULT:{"prompts":[{"id":"semantic_search_all"}]})";
    struct Case {
        const char* tool;
        std::string result;
        bool stops;
    };
    // The marker must be at the very start, so one leading space defeats it. For semantic_search
    // the marker is not enough: the result must be a choice card whose prompt has the id
    // semantic_search_all, and the same card from search_document does not stop the turn.
    const Case cases[] = {
        {"prompt_user", "AGENT_STOP:anything", true},
        {"edit_document", "AGENT_STOP:EDIT_PENDING", true},
        {"append_content", "AGENT_STOP:", true},
        {"prompt_user", " AGENT_STOP:late", false},
        {"semantic_search", card, true},
        {"semantic_search", R"(AGENT_STOP:CHOICE_RESULT:{"prompts":[{"id":"other"}]})", false},
        {"semantic_search", "AGENT_STOP:semantic_search_all", false},
        {"search_document", card, false},
        {"annotate", "AGENT_STOP:x", false},
    };
    for (const auto& each : cases)
        EXPECT_EQ(is_user_stop_result(each.tool, each.result), each.stops) << each.tool << " " << each.result;
}

TEST(ProviderErrors, AreToldByTheirDisplayText)
{
    struct Case {
        const char* text;
        bool overflow, account;
    };
    // The bracketed tag decides, not the status number: "[unauthorized]" is an account error,
    // while "Cloud API error (401)" is not. An overloaded service is neither kind, so a partial
    // answer is kept.
    const Case cases[] = {
        {R"(llama-server error 400: {"error":{"type":"exceed_context_size_error"}})", true, false},
        {"[unauthorized] Session expired (HTTP 401)", false, true},
        {"[payment_required] Top up (HTTP 402)", false, true},
        {"[forbidden] No (HTTP 403)", false, true},
        {"[rate_limited] Slow down (HTTP 429)", false, true},
        {"[overloaded] Try later (HTTP 529)", false, false},
        {"Cloud API error (401): body", false, false},
    };
    for (const auto& each : cases) {
        const Error error(each.text);
        EXPECT_EQ(is_context_overflow_error(error), each.overflow) << each.text;
        EXPECT_EQ(is_account_or_rate_error(error), each.account) << each.text;
        // A cut answer survives a failed follow-up, unless the user must see the refusal.
        const auto kept = keep_cut_answer_unless_account_error("half an answer", error);
        EXPECT_EQ(kept.has_value(), !each.account) << each.text;
        // With no partial answer there is nothing to keep, whatever the error was.
        EXPECT_EQ(keep_cut_answer_unless_account_error(std::nullopt, error), std::nullopt);
    }
}

TEST(AnswerTexts, CutOffNoteAndJoinedReply)
{
    const std::string note(kCutOffNote);
    EXPECT_EQ(note.size(), 86U);
    // Trailing white space is trimmed before the blank line is added; an answer that is only white
    // space becomes the note alone, with no leading newlines.
    EXPECT_EQ(append_cut_off_note("The list:\n- one  \n"), "The list:\n- one\n\n" + note);
    EXPECT_EQ(append_cut_off_note(" \n\t"), note);
    EXPECT_EQ(append_cut_off_note(""), note);

    // Empty text is skipped; joining it too would leave four newlines between "a" and "b".
    EXPECT_EQ(reply_text(std::vector<ContentBlock>{text("a"), thinking("x"), tool_use("t"), text(""), text("b")}),
              "a\n\nb");
    EXPECT_EQ(reply_text(std::vector<ContentBlock>{}), "");
}

} // namespace
} // namespace ostrel::chat_turn
