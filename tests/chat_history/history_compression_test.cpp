// The short forms of older chat messages: one table of (role, content) and what the model is given
// in its place, covering the role rules, the byte limits and character boundaries, the paragraph
// and sentence rules, and every tool-result marker with a record that reads (the chat tools' own
// golden result texts and a few written here) and one that does not.

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "chat_history/history_compression.hpp"

namespace ostrel::testing {
namespace {

using chat_history::compress_history_message;

std::string golden(const std::string& name)
{
    std::ifstream in(std::string(OSTREL_CHAT_TOOLS_FIXTURES) + "/payloads/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string repeat(char c, std::size_t count)
{
    return std::string(count, c);
}

TEST(HistoryCompressionTest, ShortFormsOfMessages)
{
    const std::string e_acute = "\xC3\xA9"; // two bytes
    const std::string x199_e = repeat('x', 199) + e_acute + "yz"; // the character spans bytes 199 and 200

    struct Case {
        std::string role;
        std::string content;
        std::string expected;
    };
    const Case cases[] = {
        // Roles.
        {"user", "  keep\n\nall of it. Really.  ", "  keep\n\nall of it. Really.  "},
        {"user", "ANNOTATIONS_RESULT:{}", "ANNOTATIONS_RESULT:{}"},
        {"tool", "whatever", "[tool message]"},
        {"Assistant", "Hello.", "[Assistant message]"},
        {"", "x", "[ message]"},
        // System texts: cut after 200 bytes, never trimmed, never inside a character.
        {"system", "  padded  ", "  padded  "},
        {"system", repeat('s', 200), repeat('s', 200)},
        {"system", repeat('s', 201), repeat('s', 200) + "..."},
        {"system", x199_e, repeat('x', 199) + "..."},
        // Empty assistant text.
        {"assistant", "", "[assistant response]"},
        {"assistant", " \n\t\r\xC2\xA0\xE3\x80\x80 ", "[assistant response]"},
        // Sentences.
        {"assistant", "1. Install the tool. Then run it.", "1. Install the tool."},
        {"assistant", "Done! Next", "Done!"},
        {"assistant", "Is it? Yes", "Is it?"},
        {"assistant", "End.\rNext", "End."},
        {"assistant", "End.\nNext", "End."},
        {"assistant", "Version 2.5 is out", "Version 2.5 is out"},
        {"assistant", "Dr. Who is here", "Dr. Who is here"},
        {"assistant", ". Leading point", ". Leading point"},
        {"assistant", "  Hello.  \n", "Hello."},
        {"assistant", "1.", "1."},
        {"assistant", "Hi\xE3\x80\x80", "Hi"},
        {"assistant", "\xE2\x80\x8BHi", "\xE2\x80\x8BHi"},
        {"assistant", repeat('x', 200) + "! more", repeat('x', 200) + "!"},
        {"assistant", repeat('x', 201) + ". more", repeat('x', 200) + "..."},
        // Paragraphs: a break that begins at byte 1 to 200 ends the summary, before any sentence.
        {"assistant", "One. Two\n\nThree", "One. Two"},
        {"assistant", "Trailing \t\n\nnext", "Trailing"},
        {"assistant", "a\n\nb", "a"},
        {"assistant", repeat('p', 200) + "\n\nrest", repeat('p', 200)},
        {"assistant", repeat('p', 201) + "\n\nrest", repeat('p', 200) + "..."},
        {"assistant", repeat('p', 249) + "\n\nrest", repeat('p', 200) + "..."},
        // Lengths in bytes around 200.
        {"assistant", repeat('x', 200), repeat('x', 200)},
        {"assistant", repeat('x', 200) + ".", repeat('x', 200) + "."},
        {"assistant", repeat('x', 201), repeat('x', 200) + "..."},
        {"assistant", x199_e, repeat('x', 199) + "..."},
        {"assistant", repeat('a', 99) + " " + repeat('b', 200), repeat('a', 99) + " " + repeat('b', 100) + "..."},
        {"assistant", repeat('a', 150) + " " + repeat('b', 149), repeat('a', 150) + "..."},
        {"assistant", repeat('a', 100) + " " + repeat('b', 199), repeat('a', 100) + " " + repeat('b', 99) + "..."},
        // Markers the tools write, read from their golden texts.
        {"assistant", golden("annotations_result.txt"), "[annotations: 2 items]"},
        {"assistant", golden("traffic_light_result.txt"), "[traffic_light: yellow, 2 findings]"},
        {"assistant", golden("traffic_light_result_no_category.txt"), "[traffic_light: green, 0 findings]"},
        {"assistant", golden("markers_result.txt"), "[markers: 1/2, label: Review]"},
        {"assistant", golden("markers_result_no_label.txt"), "[markers: 0/0]"},
        {"assistant", golden("clear_markers_result.txt"), "[cleared all markers]"},
        {"assistant", golden("ostrel_result.txt"), "[ostrel: summary (text)]"},
        {"assistant", golden("plan_result.txt"), "[plan: 'Review', 1/2 steps]"},
        {"assistant", golden("plan_result_no_title.txt"), "[plan: 'untitled', 0/2 steps]"},
        {"assistant", golden("plan_update.txt"), "[plan updated]"},
        {"assistant", golden("edit_review.txt"), "[edit pending review]"},
        {"assistant", golden("choice_result.txt"), "[waiting for user choice]"},
        // Markers by hand: what follows the three that read nothing does not matter.
        {"assistant", "PLAN_UPDATE:", "[plan updated]"},
        {"assistant", "AGENT_STOP:EDIT_REVIEW:not json at all", "[edit pending review]"},
        {"assistant", "AGENT_STOP:CHOICE_RESULT:", "[waiting for user choice]"},
        {"assistant", "MARKERS_RESULT:{\"markers\":[],\"matched_count\":3,\"total_count\":5}\n\nDone.", "[markers: 3/5]"},
        {"assistant", "MARKERS_RESULT:{\"markers\":[],\"label\":\"risks\",\"matched_count\":3,\"total_count\":5}",
         "[markers: 3/5, label: risks]"},
        {"assistant", "MARKERS_RESULT:{\"markers\":[],\"label\":\"a \\\"b\\\"\",\"matched_count\":3,\"total_count\":5}",
         "[markers: 3/5, label: a \"b\"]"},
        {"assistant", "CLEAR_MARKERS_RESULT:{\"scope\":\"annotations\"}", "[cleared annotations markers]"},
        {"assistant", "OSTREL_RESULT:[1]", "[ostrel: ? (?)]"},
        {"assistant", "OSTREL_RESULT:{\"ostrel_id\":5,\"output_type\":\"json\"}", "[ostrel: ? (json)]"},
        {"assistant", "OSTREL_RESULT: 42 ", "[ostrel: ? (?)]"},
        {"assistant", "OSTREL_RESULT:{\"ostrel_id\":\"a\",\"ostrel_id\":\"b\",\"output_type\":\"list\"}", "[ostrel: b (list)]"},
        {"assistant", "OSTREL_RESULT:not json", "[ostrel result]"},
        {"assistant", "OSTREL_RESULT:", "[ostrel result]"},
        {"assistant", "OSTREL_RESULT:{} and more", "[ostrel result]"},
        {"assistant",
         "PLAN_RESULT:{\"steps\":[{\"id\":\"1\",\"description\":\"a\",\"status\":\"completed\"},{\"id\":\"2\","
         "\"description\":\"b\",\"status\":\"completed\"},{\"id\":\"3\",\"description\":\"c\",\"status\":\"in_progress\"},"
         "{\"id\":\"4\",\"description\":\"d\",\"status\":\"skipped\"},{\"id\":\"5\",\"description\":\"e\"}],"
         "\"current_step_index\":1,\"created_at\":\"t\"}",
         "[plan: 'untitled', 2/5 steps]"},
        // Records that do not read: the plain-text rule over the whole content, marker included.
        {"assistant", "ANNOTATIONS_RESULT:{\"summary\":\"s\",\"annotations\":[],\"clear_existing\":false} ok",
         "ANNOTATIONS_RESULT:{\"summary\":\"s\",\"annotations\":[],\"clear_existing\":false} ok"},
        {"assistant", " ANNOTATIONS_RESULT:{\"summary\":\"s\",\"annotations\":[],\"clear_existing\":false}",
         "ANNOTATIONS_RESULT:{\"summary\":\"s\",\"annotations\":[],\"clear_existing\":false}"},
        {"assistant", "TRAFFIC_LIGHT_RESULT:{\"status\":\"red\"}", "TRAFFIC_LIGHT_RESULT:{\"status\":\"red\"}"},
        {"assistant", "MARKERS_RESULT:{\"markers\":[],\"matched_count\":-1,\"total_count\":5}\n\nApplied 0 marker(s).",
         "MARKERS_RESULT:{\"markers\":[],\"matched_count\":-1,\"total_count\":5}"},
        {"assistant", "CLEAR_MARKERS_RESULT:{\"scope\":\"all\",\"scope\":\"all\"}\n\nCleared all markers.",
         "CLEAR_MARKERS_RESULT:{\"scope\":\"all\",\"scope\":\"all\"}"},
        {"assistant", "PLAN_RESULT:{\"steps\":[{\"id\":\"s\",\"description\":\"d\",\"status\":\"done\"}],\"current_step_index\":0,\"created_at\":\"t\"}",
         "PLAN_RESULT:{\"steps\":[{\"id\":\"s\",\"description\":\"d\",\"status\":\"done\"}],\"current_step_index\":0,\"created_at\":\"t\"}"},
        {"assistant", golden("annotations_result.txt") + "\n\nNext " + repeat('w', 300),
         // No sentence end in the first 200 bytes; their last space is at byte 176.
         golden("annotations_result.txt").substr(0, 176) + "..."},
        {"assistant", "annotations_result:{}", "annotations_result:{}"},
    };
    for (const auto& test_case : cases)
        EXPECT_EQ(compress_history_message(test_case.role, test_case.content), test_case.expected)
            << test_case.role << ": " << test_case.content;
}

} // namespace
} // namespace ostrel::testing
