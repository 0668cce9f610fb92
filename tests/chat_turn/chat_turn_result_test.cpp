// The JSON form of a turn's result: members in their order, the optional ones left out when
// absent, the counters and flags only when they say something.

#include <gtest/gtest.h>

#include "chat_turn/chat_turn_result.hpp"

namespace ostrel::chat_turn {
namespace {

// Compares whole strings, so a member that moves, appears or disappears fails the test just as a
// wrong value does.
TEST(ChatTurnResultJson, MembersInOrderAndOmissions)
{
    // Sets three fields and leaves the rest at their defaults. tool_calls and mutations still
    // print, as empty arrays, while thinking, pending_data and the counters vanish.
    ChatTurnResult plain;
    plain.content = "Answer";
    plain.model = "m";
    plain.status = "complete";
    EXPECT_EQ(serialize_chat_turn_result(plain),
              R"({"content":"Answer","tool_calls":[],"model":"m","mutations":[],"status":"complete"})");

    ChatTurnResult cancelled;
    cancelled.model = "m";
    cancelled.status = "cancelled";
    cancelled.cancelled = true;
    // The braces fill name, input, output and error flag in that order. is_error is written for
    // both calls, even when false, unlike the turn's own cancelled flag.
    cancelled.tool_calls = {{"get_outline", nlohmann::ordered_json::object(), "outline", false},
                            {"search_document", {{"query", "x"}}, "No matches", true}};
    // One is enough to make the counter appear; the zero in the first result left it out. The
    // empty content, by contrast, is written as "".
    cancelled.empty_retries = 1;
    EXPECT_EQ(serialize_chat_turn_result(cancelled),
              R"({"content":"","tool_calls":[{"tool_name":"get_outline","input":{},"output":"outline","is_error":false},)"
              R"({"tool_name":"search_document","input":{"query":"x"},"output":"No matches","is_error":true}],)"
              R"("model":"m","mutations":[],"status":"cancelled","empty_retries":1,"cancelled":true})");

    // Copying carries over content and model. The optional members then have to land in their
    // places: thinking right after content, the others after status.
    ChatTurnResult full = plain;
    full.thinking = "hm";
    full.status = "waiting_for_user";
    full.pending_data = "CHOICE_RESULT:{}";
    full.content_truncation = chat_context::ContentTruncation{120, 5000};
    full.memory_changes = chat_tools::MemoryChanges{{"Be brief"}, {"Use British spelling"}};
    EXPECT_EQ(serialize_chat_turn_result(full),
              R"({"content":"Answer","thinking":"hm","tool_calls":[],"model":"m","mutations":[],)"
              R"("status":"waiting_for_user","pending_data":"CHOICE_RESULT:{}",)"
              R"("content_truncation":{"injected_words":120,"total_words":5000},)"
              R"("memory_changes":{"added_rules":["Be brief"],"rules_before":["Use British spelling"]}})");
}

} // namespace
} // namespace ostrel::chat_turn
