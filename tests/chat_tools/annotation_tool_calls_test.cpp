// The annotation tools as the chat turn calls them: rows of (document, tool, JSON input, expected
// text with every id shown as <id>, is_error). None of them may change the working copy.
//
// The document holds Polish letters and a character outside the Basic Multilingual Plane: range
// targets count characters, pattern matches count bytes, and the page converts both.

#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "chat_tools/tool_call_turn.hpp"

namespace ostrel::chat_tools {
namespace {

using testing::ToolCallTurn;

// "Zażółć 😀 gęślą jaźń." is 20 characters in 32 bytes; "gęślą" is characters 9 to 14 and
// bytes 16 to 24. The second line starts at character 21, byte 33; the text is 53 characters.
const std::string kDocument = "Za\u017c\u00f3\u0142\u0107 \U0001F600 g\u0119\u015bl\u0105 ja\u017a\u0144.\n"
                              "The fee is due. The FEE is late.";

// Matches only a lower-case version 4 UUID under the key `id`: the third group starts with 4 and
// the fourth with 8, 9, a or b. An id of another form stays unmasked and makes its row fail, so
// the mask also checks the format.
const std::regex kIdPattern(R"j("id":"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")j");

// Replaces every id in the text, and leaves a text without ids as it is. Masking hides whether two
// ids are equal, which is why EveryItemGetsAFreshId looks at the raw values.
std::string masked(const std::string& text) { return std::regex_replace(text, kIdPattern, R"j("id":"<id>")j"); }

// One tool call and its full outcome. A new row needs ids written as `<id>` in the expected text,
// since the real ones are masked before the comparison.
struct CallRow {
    const char* name;
    const char* tool;
    // Handed to the tool as text, so the rows with unreadable input also cover the step that puts
    // `Invalid input: ` before the reader's message.
    std::string input;
    // The whole reply, with its prefix, the compact JSON and any closing sentence, compared
    // exactly; key order and the blank line before the sentence count too.
    std::string text;
    // Finding nothing is not an error: patterns absent from the document give an ordinary reply
    // with false. An empty list, an unreadable input or a word outside the allowed ones gives
    // true.
    bool is_error;
};

// Also fixes how the replies differ: annotate and assess write absent fields as null, while
// annotate_document leaves the keys out. Annotate records the document's own spelling of a
// pattern, whereas a marker keeps the text it was given.
TEST(AnnotationToolCalls, Rows)
{
    // In bytes, the second line starts at 33, so `fee` is at 37 to 40 and `FEE` at 53 to 56. In
    // the range row, 0 to 54 passes the end at 53, 5 to 5 is empty, 7 to 3 runs backwards, and a
    // pattern that is not found is not rescued by the valid range beside it; only 21 to 53
    // remains. `the fee` occurs twice, but a finding records just the first, 33 to 40. The raw
    // strings use the delimiter j because `annotation(s)"` would end a plain one.
    const std::vector<CallRow> rows = {
        {"a pattern found twice, recorded in the document's own case", "annotate",
         R"j({"annotations":[{"pattern":"FEE","color":"Red","comment":"c"}]})j",
         R"j(ANNOTATIONS_RESULT:{"summary":"Created 1 annotation(s)","annotations":[{"id":"<id>","color":"#ef4444",)j"
         R"j("comment":"c","target":{"type":"pattern","pattern":"fee","match_all":true,"matches":[{"from":37,"to":40},)j"
         R"j({"from":53,"to":56}]}}],"clear_existing":false})j",
         false},
        {"pattern matches count bytes, ranges count characters", "annotate",
         "{\"annotations\":[{\"pattern\":\"G\u0118\u015aL\u0104\",\"color\":\"blue\",\"match_all\":false},"
         "{\"range\":{\"from\":9,\"to\":14},\"color\":\"#ABC\"}],\"summary\":\"S\",\"clear_existing\":true}",
         "ANNOTATIONS_RESULT:{\"summary\":\"S\",\"annotations\":[{\"id\":\"<id>\",\"color\":\"#3b82f6\",\"comment\":null,"
         "\"target\":{\"type\":\"pattern\",\"pattern\":\"g\u0119\u015bl\u0105\",\"match_all\":false,\"matches\":[{\"from\":"
         "16,\"to\":24}]}},{\"id\":\"<id>\",\"color\":\"#abc\",\"comment\":null,\"target\":{\"type\":\"range\",\"from\":9,"
         "\"to\":14}}],\"clear_existing\":true}",
         false},
        {"only the range that ends at the last character is placed", "annotate",
         R"j({"annotations":[{"range":{"from":0,"to":54},"color":"red"},{"range":{"from":5,"to":5},"color":"red"},)j"
         R"j({"range":{"from":7,"to":3},"color":"red"},{"pattern":"zzzzzz","range":{"from":0,"to":3},"color":"red"},)j"
         R"j({"color":"red"},{"range":{"from":21,"to":53},"color":"green"}]})j",
         R"j(ANNOTATIONS_RESULT:{"summary":"Created 1 annotation(s)","annotations":[{"id":"<id>","color":"#22c55e",)j"
         R"j("comment":null,"target":{"type":"range","from":21,"to":53}}],"clear_existing":false})j",
         false},
        {"nothing placed", "annotate", R"j({"annotations":[{"pattern":"zzzzzz","color":"red"},{"color":"red"}]})j",
         "No valid annotations created (patterns not found or ranges invalid)", false},
        {"no annotations", "annotate", R"j({"annotations":[]})j", "No annotations provided", true},
        {"unreadable annotate input", "annotate", R"j({"annotations":[{"color":"red","match_all":null}]})j",
         "Invalid input: invalid type: null, expected a boolean", true},

        {"a status outside the traffic lights", "assess", R"j({"status":"Green","reason":"r"})j",
         "Invalid status 'Green'. Must be green, yellow, or red", true},
        {"an assessment without findings", "assess", R"j({"status":"red","reason":"r"})j",
         R"j(TRAFFIC_LIGHT_RESULT:{"status":"red","reason":"r","findings":[],"category":null})j", false},
        {"findings found and not", "assess",
         R"j({"status":"yellow","reason":"r","category":"risk","findings":[{"pattern":"the fee","description":"d",)j"
         R"j("severity":"warning","suggestion":"s"},{"pattern":"absent words here","description":"e"},{"description":"f"}]})j",
         R"j(TRAFFIC_LIGHT_RESULT:{"status":"yellow","reason":"r","findings":[{"description":"d","severity":"warning",)j"
         R"j("suggestion":"s","target":{"type":"pattern","pattern":"The fee","match_all":false,"matches":[{"from":33,)j"
         R"j("to":40}]}},{"description":"e","severity":"info","suggestion":null,"target":null},{"description":"f",)j"
         R"j("severity":"info","suggestion":null,"target":null}],"category":"risk"})j",
         false},
        {"unreadable assess input", "assess", R"j({"reason":"r","category":5})j",
         "Invalid input: invalid type: integer `5`, expected a string", true},

        {"one marker found, one not", "annotate_document",
         "{\"label\":\"L\",\"markers\":[{\"text_match\":\"G\u0118\u015aL\u0104 ja\u017a\u0144\",\"color\":\"red\","
         "\"comment\":\"c\",\"status\":\"red\",\"category\":\"k\"},{\"text_match\":\"nothing like this at all\","
         "\"color\":\"nope\",\"comment\":\"d\"}]}",
         "MARKERS_RESULT:{\"markers\":[{\"id\":\"<id>\",\"text_match\":\"G\u0118\u015aL\u0104 ja\u017a\u0144\","
         "\"color\":\"#ef4444\",\"status\":\"red\",\"comment\":\"c\",\"category\":\"k\",\"semantics\":\"assessment\","
         "\"matched\":true},{\"id\":\"<id>\",\"text_match\":\"nothing like this at all\",\"color\":\"#eab308\","
         "\"comment\":\"d\",\"semantics\":\"annotation\",\"matched\":false}],\"label\":\"L\",\"matched_count\":1,"
         "\"total_count\":2}\n\nApplied 1 marker(s). 1 could not be matched to document text.",
         false},
        {"every marker found", "annotate_document",
         R"j({"markers":[{"text_match":"the FEE is late","color":"purple","comment":"c"}]})j",
         R"j(MARKERS_RESULT:{"markers":[{"id":"<id>","text_match":"the FEE is late","color":"#8b5cf6","comment":"c",)j"
         "\"semantics\":\"annotation\",\"matched\":true}],\"matched_count\":1,\"total_count\":1}\n\nApplied 1 marker(s).",
         false},
        {"a bad status fails the whole call", "annotate_document",
         R"j({"markers":[{"text_match":"fee","color":"red","comment":"c"},{"text_match":"due","color":"red","comment":"c",)j"
         R"j("status":"green"},{"text_match":"late","color":"red","comment":"c","status":"amber"}]})j",
         "Invalid status 'amber'. Must be green, yellow, or red", true},
        {"no markers", "annotate_document", R"j({"markers":[]})j", "No markers provided", true},
        {"unreadable marker", "annotate_document", R"j({"markers":[{"text_match":"fee","color":"red"}]})j",
         "Invalid input: missing field `comment`", true},

        {"scope all", "clear_markers", R"j({"scope":"all"})j",
         "CLEAR_MARKERS_RESULT:{\"scope\":\"all\"}\n\nCleared all markers.", false},
        {"scope assessments", "clear_markers", R"j({"scope":"assessments"})j",
         "CLEAR_MARKERS_RESULT:{\"scope\":\"assessments\"}\n\nCleared assessments markers.", false},
        {"scope annotations", "clear_markers", R"j({"scope":"annotations"})j",
         "CLEAR_MARKERS_RESULT:{\"scope\":\"annotations\"}\n\nCleared annotations markers.", false},
        {"scope words are compared exactly", "clear_markers", R"j({"scope":"All"})j",
         "Invalid scope 'All'. Must be all, assessments, or annotations", true},
        {"a scope outside the list", "clear_markers", R"j({"scope":" all"})j",
         "Invalid scope ' all'. Must be all, assessments, or annotations", true},
        {"unreadable clear input", "clear_markers", R"j({})j", "Invalid input: missing field `scope`", true},
    };
    for (const auto& row : rows) {
        // A new turn for each row, so no row depends on what an earlier call left behind and rows
        // can be added or reordered freely.
        ToolCallTurn turn(kDocument);
        const auto outcome = turn.call(row.tool, row.input);
        EXPECT_EQ(masked(outcome.text), row.text) << row.name;
        EXPECT_EQ(outcome.is_error, row.is_error) << row.name;
        // Two separate checks that the document is untouched: the call reports no mutation, and
        // the content itself is still equal byte for byte. They hold for the failed calls as well
        // as for those that clear or replace markers.
        EXPECT_TRUE(outcome.mutations.empty()) << row.name;
        EXPECT_EQ(turn.working_copy.content, kDocument) << row.name;
    }
}

// Sends the same input twice. Ids derived from the marker's content would repeat in the second
// call and leave only two in the set; ids numbered afresh in each call would do the same.
TEST(AnnotationToolCalls, EveryItemGetsAFreshId)
{
    // Both calls share one turn, so the ids must differ within a turn and not merely between
    // turns.
    ToolCallTurn turn(kDocument);
    std::set<std::string> ids;
    for (int call = 0; call < 2; ++call) {
        const auto outcome = turn.call(
            "annotate_document", R"j({"markers":[{"text_match":"fee","color":"red","comment":"c"},)j"
                                 R"j({"text_match":"due","color":"red","comment":"c"}]})j");
        // Cuts the JSON out of the reply: it starts at the first brace, index 15 after
        // `MARKERS_RESULT:`, and ends at the first blank line. Line breaks inside JSON strings are
        // escaped, so the blank line cannot fall within the payload. The closing sentence must be
        // cut off, as parse throws on trailing text.
        const auto payload = nlohmann::json::parse(outcome.text.substr(outcome.text.find('{'),
                                                                       outcome.text.find("\n\n") - outcome.text.find('{')));
        for (const auto& marker : payload["markers"])
            ids.insert(marker["id"].get<std::string>());
    }
    // Two calls with two markers each; the set drops repeats, so any shared id brings the size
    // below 4.
    EXPECT_EQ(ids.size(), 4u);
}

} // namespace
} // namespace ostrel::chat_tools
