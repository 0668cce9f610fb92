// The editing tools as the chat turn calls them: rows of (document, tool, JSON input, expected
// text, expected mutations where they matter, expected working copy). Over every row, the page's
// way of applying the mutations to the starting text must give the working copy.

#include <random>

#include <gtest/gtest.h>

#include "chat_tools/result_payloads.hpp"
#include "chat_tools/tool_call_turn.hpp"
#include "page_mutation_model.hpp"

namespace ostrel::chat_tools {
namespace {

using testing::ToolCallTurn;

// One row is one tool call on a fresh turn. The result text, the error flag and the content
// afterwards are compared exactly, so a change of wording in a tool shows up here.
struct EditRow {
    const char* name;
    std::string document;
    std::string tool;
    std::string input;
    // The whole result, not a part of it. For edits that went through it is the marker followed by
    // JSON, built by review(); otherwise it is plain text.
    std::string text;
    // Finding nothing is not an error: a delete without a match and a batch whose only insert
    // fails both expect false. True stands for calls refused as a whole, such as an empty
    // operations list or input that does not parse.
    bool is_error;
    // Used twice: as the expected working copy, and as the text the page must reach from
    // `document` by way of the mutations.
    std::string content_after;
    // "[]" and "" mean different things: "[]" demands that the call hands out no mutations, while
    // "" skips the comparison, as in the row with a failed insert inside a batch.
    std::string mutations; // compact JSON; empty: not checked beyond the page model
};

// `edits` counts operations that changed something, not places: replacing three cats in one
// operation gives 1, and two replacements around a failed insert give 2, although the summary
// still tells of the failure.
std::string review(int edits, const std::string& summary)
{
    // The summary is pasted in without escaping, so a row must pass it already escaped for JSON.
    // That is why quotes around an anchor are written \\\" and a line feed in a preview \\n in the
    // rows.
    return "AGENT_STOP:EDIT_REVIEW:{\"editCount\":" + std::to_string(edits) + ",\"summary\":\"" + summary + "\"}";
}

// Gives the mutations in the compact form the rows are written in, so that a whole list can be
// compared as one string, order included.
std::string mutations_json(const std::vector<DocumentMutation>& mutations)
{
    // ordered_json keeps keys in insertion order, which lets the rows start with "type"; plain
    // nlohmann::json would sort "find" before it. Starting from array() matters for no mutations:
    // that dumps "[]", where a default-constructed value would dump "null".
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    for (const auto& mutation : mutations)
        all.push_back(to_json(mutation));
    return all.dump();
}

TEST(EditingToolCalls, Rows)
{
    const std::vector<EditRow> rows = {
        {"replace then a delete that finds nothing", "Acme Corp signs.", "edit_document",
         R"({"operations":[{"action":"replace","find":"Acme","replace":"Beta"},{"action":"delete","find":"Acme"}]})",
         review(1, "Replaced 1 occurrence(s) of 'Acme' \u2192 'Beta'. Context: \u00ABBeta Corp signs.\u00BB; No matches "
                   "for 'Acme'"),
         false, "Beta Corp signs.", R"([{"type":"replace","find":"Acme","replace":"Beta"}])"},
        {"a replacement that changes nothing", "The fee.", "edit_document",
         R"({"operations":[{"action":"replace","find":"Fee","replace":"fee"}]})", "No operations performed", false,
         "The fee.", "[]"},
        {"replace all of three places: one mutation spanning them", "a cat, a cat, a cat.", "edit_document",
         R"({"operations":[{"action":"replace","find":"cat","replace":"dog"}]})",
         review(1, "Replaced 3 occurrence(s) of 'cat' \u2192 'dog'. Context: \u00ABa dog, a dog, a dog.\u00BB"), false,
         "a dog, a dog, a dog.", R"([{"type":"replace","find":"cat, a cat, a cat","replace":"dog, a dog, a dog"}])"},
        {"a replacement holding its own find", "a b a", "edit_document",
         R"({"operations":[{"action":"replace","find":"a","replace":"aa"}]})",
         review(1, "Replaced 2 occurrence(s) of 'a' \u2192 'aa'. Context: \u00ABaa b aa\u00BB"), false, "aa b aa",
         R"([{"type":"replace","find":"a b a","replace":"aa b aa"}])"},
        {"the document's wording is recorded", "The Cat sat", "edit_document",
         R"({"operations":[{"action":"replace","find":"the cat","replace":"A dog"}]})",
         review(1, "Replaced 1 occurrence(s) of 'the cat' \u2192 'A dog'. Context: \u00ABA dog sat\u00BB"), false,
         "A dog sat", R"([{"type":"replace","find":"The Cat","replace":"A dog"}])"},
        {"an approximate quote", "We accept the payment terms today.", "edit_document",
         R"({"operations":[{"action":"replace","find":"the paymant terms","replace":"the agreed terms"}]})",
         review(1, "Replaced 1 occurrence(s) of 'the paymant terms' \u2192 'the agreed terms'. Context: \u00ABWe "
                   "accept the agreed terms today.\u00BB"),
         false, "We accept the agreed terms today.",
         R"([{"type":"replace","find":"the payment terms","replace":"the agreed terms"}])"},
        {"a case-sensitive replacement the page would find earlier ignoring case", "cat Cat", "edit_document",
         R"({"operations":[{"action":"replace","find":"Cat","replace":"Dog","case_sensitive":true}]})",
         review(1, "Replaced 1 occurrence(s) of 'Cat' \u2192 'Dog'. Context: \u00ABcat Dog\u00BB"), false, "cat Dog",
         R"([{"type":"replace","find":" Cat","replace":" Dog"}])"},
        {"a deletion ignores case even when asked not to", "Remove THIS word.", "edit_document",
         R"({"operations":[{"action":"delete","find":"this ","case_sensitive":true}]})",
         review(1, "Deleted 1 occurrence(s) of 'this '. Context: \u00ABRemove word.\u00BB"), false, "Remove word.",
         R"([{"type":"delete","find":"THIS "}])"},
        {"a deletion of every place", "x1 y x2 y x3", "edit_document",
         R"({"operations":[{"action":"delete","find":" y","match_all":true}]})",
         review(1, "Deleted 2 occurrence(s) of ' y'. Context: \u00ABx1 x2 x3\u00BB"), false, "x1 x2 x3",
         R"([{"type":"replace","find":" y x2 y","replace":" x2"}])"},
        {"insert at the end and at the start", "Body", "edit_document",
         R"({"operations":[{"action":"insert","position":"end","content":"!"},{"action":"insert","position":"start","content":"# "}]})",
         review(2, "Inserted content end of document. Preview: \u00AB!\u00BB; Inserted content start of document. "
                   "Preview: \u00AB# \u00BB"),
         false, "# Body!", R"([{"type":"append","content":"!"},{"type":"insert","after":"","content":"# "}])"},
        {"insert before an anchor in the middle of a line", "Title\nSee the Intro here.\nEnd", "edit_document",
         R"({"operations":[{"action":"insert","position":"before: Intro","content":"X "}]})",
         review(1, "Inserted content before \\\"Intro\\\". Preview: \u00ABX \u00BB"), false,
         "Title\nX See the Intro here.\nEnd", R"([{"type":"insert_before","before":"See the Intro","content":"X "}])"},
        {"insert after an anchor in the middle of a line", "Title\nSee the Intro here.\nEnd", "edit_document",
         R"({"operations":[{"action":"insert","position":"after: intro","content":"!"}]})",
         review(1, "Inserted content after \\\"intro\\\". Preview: \u00AB!\u00BB"), false,
         "Title\nSee the Intro here.!\nEnd", R"([{"type":"insert","after":"Intro here.","content":"!"}])"},
        {"insert before an anchor whose line start text occurs earlier", "ab\nab cd", "edit_document",
         R"({"operations":[{"action":"insert","position":"before: cd","content":"> "}]})",
         review(1, "Inserted content before \\\"cd\\\". Preview: \u00AB> \u00BB"), false, "ab\n> ab cd",
         R"([{"type":"insert_before","before":"ab cd","content":"> "}])"},
        {"insert after a repeated line", "x\ny\nx\nz", "edit_document",
         R"({"operations":[{"action":"insert","position":"after line 3","content":"N\n"}]})",
         review(1, "Inserted content after line 3. Preview: \u00ABN\\n\u00BB"), false, "x\ny\nx\nN\nz",
         R"([{"type":"insert","after":"\nx\n","content":"N\n"}])"},
        {"insert after an empty line", "a\n\nb\n\nc", "edit_document",
         R"({"operations":[{"action":"insert","position":"after line 2","content":"N\n"}]})",
         review(1, "Inserted content after line 2. Preview: \u00ABN\\n\u00BB"), false, "a\n\nN\nb\n\nc",
         R"([{"type":"insert","after":"\n\n","content":"N\n"}])"},
        {"insert after a line beyond the last", "a\nb", "edit_document",
         R"({"operations":[{"action":"insert","position":"after line 9","content":"c"}]})",
         review(1, "Inserted content after line 9 (at end). Preview: \u00ABc\u00BB"), false, "a\nbc",
         R"([{"type":"append","content":"c"}])"},
        {"a failed insert inside a batch", "one two", "edit_document",
         R"({"operations":[{"action":"replace","find":"one","replace":"1"},{"action":"insert","position":"after: missing anchor text","content":"x"},{"action":"replace","find":"two","replace":"2"}]})",
         review(2, "Replaced 1 occurrence(s) of 'one' \u2192 '1'. Context: \u00AB1 two\u00BB; Insert failed: Anchor "
                   "text not found: 'missing anchor text'; Replaced 1 occurrence(s) of 'two' \u2192 '2'. Context: "
                   "\u00AB1 2\u00BB"),
         false, "1 2", ""},
        {"the nearest match named", "The fee is due in thirty days.", "edit_document",
         R"({"operations":[{"action":"delete","find":"fee is owed"}]})",
         "No matches for 'fee is owed'. Nearest match (73% similar): 'fee is due '", false,
         "The fee is due in thirty days.", "[]"},
        {"every operation fails", "abc", "edit_document",
         R"({"operations":[{"action":"insert","position":"after:","content":"x"}]})",
         "Insert failed: Empty anchor text for insert position", false, "abc", "[]"},
        {"no operations", "abc", "edit_document", R"({"operations":[]})", "No operations provided", true, "abc", "[]"},
        {"unreadable input changes nothing", "abc", "edit_document",
         R"({"operations":[{"action":"delete","find":"a"},{"action":"Delete","find":"b"}]})",
         "Invalid input: unknown variant `Delete`, expected one of `replace`, `insert`, `delete`", true, "abc", "[]"},

        {"append to an empty document", "", "append_content", R"({"content":"Hello"})", "Appended 1 line(s)", false,
         "Hello", R"([{"type":"append","content":"Hello"}])"},
        {"append with the default separator", "Intro", "append_content", R"({"content":"Hello"})",
         "Appended 1 line(s)", false, "Intro\n\nHello", R"([{"type":"append","content":"\n\nHello"}])"},
        {"a final line feed adds no line", "x", "append_content", R"({"content":"a\nb\n","separator":"\n"})",
         "Appended 2 line(s)", false, "x\na\nb\n", R"([{"type":"append","content":"\na\nb\n"}])"},
        {"empty content appends the separator", "x", "append_content", R"({"content":"","separator":"--"})",
         "Appended 0 line(s)", false, "x--", R"([{"type":"append","content":"--"}])"},
        {"an empty separator is used", "x", "append_content", R"({"content":"y","separator":""})",
         "Appended 1 line(s)", false, "xy", R"([{"type":"append","content":"y"}])"},
        {"content not a string", "x", "append_content", R"({"content":5})", "Missing required parameter: content", true,
         "x", "[]"},
    };
    for (const auto& row : rows) {
        // A new turn for each row keeps one row's edits out of the next row's document.
        ToolCallTurn turn(row.document);
        const auto outcome = turn.call(row.tool, row.input);
        // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it; the row's
        // name in the message tells them apart.
        EXPECT_EQ(outcome.text, row.text) << row.name;
        EXPECT_EQ(outcome.is_error, row.is_error) << row.name;
        EXPECT_EQ(turn.working_copy.content, row.content_after) << row.name;
        if (!row.mutations.empty()) {
            EXPECT_EQ(mutations_json(outcome.mutations), row.mutations) << row.name;
        }
        // Starts again from the original document, not from the working copy, and runs even where
        // `mutations` is empty. For a refused call it also shows that no stray mutation was handed
        // out, since the text must come back unchanged.
        EXPECT_EQ(testing::apply_page_mutations(row.document, outcome.mutations), row.content_after) << row.name;
    }
}

TEST(EditingToolCalls, LaterCallsOfTheTurnSeeTheEdits)
{
    ToolCallTurn turn("alpha\n");
    turn.call("append_content", R"({"content":"beta"})");
    EXPECT_EQ(turn.call("search_document", R"({"query":"beta"})").text, "Found 1 matches for 'beta':\n\n  L4: beta");
    // The find text exists only through the earlier append, so this edit succeeds only if the
    // turn's calls share one working copy.
    const auto edit = turn.call("edit_document", R"({"operations":[{"action":"replace","find":"beta","replace":"gamma"}]})");
    EXPECT_TRUE(edit.text.starts_with("AGENT_STOP:EDIT_REVIEW:"));
    EXPECT_EQ(turn.working_copy.content, "alpha\n\n\ngamma");
}

TEST(EditingToolCalls, AReviewThatCannotBeWrittenIsAnError)
{
    // Text that is not UTF-8 cannot reach the working copy from the page; should it all the same,
    // the call says so instead of stopping the turn on a marker without JSON.
    ToolCallTurn turn("\xff abc");
    // The byte 0xff never occurs in UTF-8, and the review quotes the text around the change, so
    // the summary would have to carry that byte. By default nlohmann's dump() throws on such a
    // string.
    const auto outcome = turn.call("edit_document", R"({"operations":[{"action":"replace","find":"abc","replace":"x"}]})");
    EXPECT_TRUE(outcome.is_error);
    EXPECT_EQ(outcome.text, kUnwritableResultText);
    // The edit stays in place although the call reports an error, so is_error must not be read as
    // "nothing changed".
    EXPECT_EQ(turn.working_copy.content, "\xff x");
    // The mutation is still handed out, which keeps the page in step with the working copy that
    // did change.
    EXPECT_EQ(outcome.mutations.size(), 1u);
}

// Random batches over a small alphabet, where quoted texts repeat: the page's way of applying the
// mutations must always reach the working copy.
TEST(EditingToolCalls, ThePageReachesTheWorkingCopy)
{
    // A fixed seed makes a failing round come back when the test is run again. Adding, removing or
    // reordering a draw changes the rounds that follow it.
    std::mt19937 random(7);
    const char* const pieces[] = {"ab", "a", "b", "\n", " ", "AB", "ba\n", "\u0105", "\u0130", "i"};
    // `parts` counts pieces, not characters: one part may be "ba\n". Zero parts give an empty
    // text, which is drawn only for replacements, while find texts and anchors have at least one
    // piece.
    auto text_of = [&](std::size_t parts) {
        std::string text;
        for (std::size_t part = 0; part < parts; ++part)
            text += pieces[random() % std::size(pieces)];
        return text;
    };
    int changed_rounds = 0;
    for (int round = 0; round < 400; ++round) {
        // Between 3 and 14 pieces, short enough that a drawn find text often occurs, and often
        // more than once.
        const std::string document = text_of(3 + random() % 12);
        nlohmann::ordered_json operations = nlohmann::ordered_json::array();
        for (int step = 0; step < 3; ++step) {
            // Two of the four equally likely cases are inserts, one by anchor and one by line
            // number.
            switch (random() % 4) {
            case 0:
                operations.push_back({{"action", "replace"}, {"find", text_of(1 + random() % 2)}, {"replace", text_of(random() % 3)},
                                      {"match_all", random() % 2 == 0}});
                break;
            case 1: operations.push_back({{"action", "delete"}, {"find", text_of(1 + random() % 2)}}); break;
            case 2:
                // The anchor is a single piece, possibly just a space or a line feed. The content
                // uses characters outside the alphabet, so "<1>" in a failure message shows which
                // step wrote it.
                operations.push_back({{"action", "insert"},
                                      {"position", std::string(random() % 2 ? "after: " : "before: ") + text_of(1)},
                                      {"content", "<" + std::to_string(step) + ">"}});
                break;
            default:
                // Lines count from 1 in the rows above, so 0 to 3 covers a number before the first
                // line and, in short documents, numbers beyond the last.
                operations.push_back({{"action", "insert"},
                                      {"position", "after line " + std::to_string(random() % 4)},
                                      {"content", "[" + std::to_string(step) + "]"}});
                break;
            }
        }
        ToolCallTurn turn(document);
        // The double braces build an object with the one key "operations"; a single pair would
        // build a two-element array.
        const auto outcome = turn.call("edit_document", nlohmann::ordered_json{{"operations", operations}}.dump());
        // No expected text is known for a random batch, so the two ways of editing are checked
        // against each other. The first mismatch ends the test and prints the document as JSON,
        // where line feeds and blanks can be seen.
        ASSERT_EQ(testing::apply_page_mutations(document, outcome.mutations), turn.working_copy.content)
            << "document " << nlohmann::json(document).dump() << " operations " << operations.dump();
        // Adds 1 for a round that handed out at least one mutation, else 0.
        changed_rounds += !outcome.mutations.empty();
    }
    // A round in which nothing matches passes trivially, so the loop alone would still succeed if
    // edits stopped having any effect. More than 300 of the 400 rounds must really change
    // something.
    EXPECT_GT(changed_rounds, 300);
}

} // namespace
} // namespace ostrel::chat_tools
