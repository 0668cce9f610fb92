// The reading tools as the chat turn calls them: rows of (document, tool, JSON input, budget,
// expected text, is_error) through execute_tool_call.

#include <gtest/gtest.h>

#include "chat_tools/reading_tools.hpp"
#include "chat_tools/tool_call_turn.hpp"

namespace ostrel::chat_tools {
namespace {

using testing::ToolCallTurn;

// Rows fill these members by position, so a new member needs a value at the same place in each
// row. The name takes no part in the call and appears just in failure messages.
struct ToolCallRow {
    const char* name;
    std::string document;
    std::string tool;
    std::string input;
    std::uint64_t max_result_chars;
    std::string text;
    bool is_error;
};

// The expected sizes are counted from this text of 65 characters. A section runs to the next
// heading of its own or a higher level, so Intro takes in Part A and 7.2 Fees (15 + 18 + 22 = 55)
// and End holds the last 10. A changed word here means new counts in the three strings below.
const std::string kOutlined = "# Intro\nHello.\n## Part A\nText a.\n## 7.2 Fees\nFee text.\n# End\nBye.";
// Tokens are a quarter of the length, rounded up: 65 / 4 gives 17. The section count ignores the
// depth asked for, so the depth 0 row expects two heading lines but still 4 sections.
const std::string kOutlineFooter =
    "\n\n4 sections, ~65 characters / ~17 tokens total. Read one with get_document_content(section=\"#anchor\"); "
    "locate content with semantic_search. Cite sections to the user by their document number when the heading has "
    "one (doc no.), otherwise by heading text.";
const std::string kOutlineLines = "#intro [h1] \"Intro\" (~55 zn / ~14 tok)\n"
                                  "#part-a [h2] \"Part A\" (~18 zn / ~5 tok)\n"
                                  "#72-fees [h2] \"7.2 Fees\" (doc no. 7.2) (~22 zn / ~6 tok)\n"
                                  "#end [h1] \"End\" (~10 zn / ~3 tok)";
// Intro keeps its ~55 at depth 1 because its size still covers the two subsections that are not
// listed.
const std::string kTopLines = "#intro [h1] \"Intro\" (~55 zn / ~14 tok)\n#end [h1] \"End\" (~10 zn / ~3 tok)";

// Three pages at a budget of 40: each sentence end falls on the budget.
const std::string kSentence = std::string(38, 'x') + ". ";
// 84 characters, hence the ~21 tokens in the hint. A page ends right after the full stop and the
// space opens the next one, giving the ranges 0-39, 39-79 and 79-84. That is why the last page is
// expected as " end." with a leading space.
const std::string kThreePages = kSentence + kSentence + "end.";
const std::string kPagingHint = "~21 tokens total. Use semantic_search for targeted queries instead of paging sequentially.";
// The heading line adds 6 characters, which makes 90 (~23 tokens) and four pages. No sentence ends
// within the first 40 characters, so the first cut comes after the line break at 6, and page 2 is
// the first sentence, 6-45.
const std::string kBigSection = "# Big\n" + kThreePages;
// Starts with the closing quote so that a row can put the requested section, spelled as in its
// input, directly in front.
const std::string kNotFound = "\" not found. Call get_outline to list the document's section anchors (e.g. #termination).";

// Numbering starts at 1 so that "hit N" stands on line N, which is the pairing search_entries
// writes out.
std::string lines_document(int count)
{
    std::string text;
    for (int line = 1; line <= count; ++line)
        text += "hit " + std::to_string(line) + "\n";
    return text;
}

std::string search_entries(int count)
{
    std::string text;
    // The separator goes before each entry except the first, so the list ends without a line feed
    // and the row can add its own blank line. Wrapping "  L" in std::string makes the plus signs
    // join text, since two plain literals cannot be added.
    for (int line = 1; line <= count; ++line)
        text += (line > 1 ? "\n" : "") + std::string("  L") + std::to_string(line) + ": hit " + std::to_string(line);
    return text;
}

// is_error is true for calls that are refused: an unknown tool, a missing query, no database or
// registry, an image the document does not embed. A search without hits, an unknown section or a
// page out of range is an ordinary answer. Past the end, a document page gives just a message,
// while a section part gives the last part with a note.
TEST(ReadingToolCalls, Rows)
{
    // Some expectations need counting. "Just text, żółw." has 16 characters but 19 bytes, and
    // tokens come from bytes, so it shows ~5 and not ~4. With a budget of 20, the 51-character
    // search result is cut to the 19 characters of "Found 1 matches for", because the space at the
    // cut is dropped too, and 51 - 19 leaves 32. Depth 0 is raised to 1, whereas -2 and 2.5 are
    // ignored in favour of 6.
    const std::vector<ToolCallRow> rows = {
        {"search: two lines, query shown as written",
         "Intro\nThe fee is due.\nx\nx\nx\nx\nx\nx\n  Late FEE applies  \nend", "search_document", R"({"query":"Fee"})",
         8000, "Found 2 matches for 'Fee':\n\n  L2: The fee is due.\n  L9: Late FEE applies", false},
        {"search: 31 lines show 30", lines_document(31), "search_document", R"({"query":"HIT"})", 8000,
         "Found 31 matches for 'HIT':\n\n" + search_entries(30) + "\n\n[1 more matches not shown]", false},
        {"search: empty query matches every line, CR belongs to the break", "a\nb\r\nc\n", "search_document",
         R"({"query":""})", 8000, "Found 3 matches for '':\n\n  L1: a\n  L2: b\n  L3: c", false},
        {"search: a line feed never matches", "a\nb", "search_document", R"({"query":"a\nb"})", 8000,
         "No matches found for 'a\nb'", false},
        {"search: empty document", "", "search_document", R"({"query":"x"})", 8000, "No matches found for 'x'", false},
        {"search: Polish letters ignoring case", "Zażółć GĘŚLĄ jaźń", "search_document", R"({"query":"gęślą"})", 8000,
         "Found 1 matches for 'gęślą':\n\n  L1: Zażółć GĘŚLĄ jaźń", false},
        {"search: query not a string", "a", "search_document", R"({"query":5})", 8000,
         "Missing required parameter: query", true},
        {"search: cut to the budget", "alpha beta gamma", "search_document", R"({"query":"beta"})", 20,
         "Found 1 matches for...\n\n[Truncated - 32 more characters. Use semantic_search for specific queries.]", false},

        {"outline: every level", kOutlined, "get_outline", "{}", 8000, kOutlineLines + kOutlineFooter, false},
        {"outline: depth 0 reads as 1", kOutlined, "get_outline", R"({"depth":0})", 8000, kTopLines + kOutlineFooter,
         false},
        {"outline: depth 9 reads as 6", kOutlined, "get_outline", R"({"depth":9})", 8000,
         kOutlineLines + kOutlineFooter, false},
        {"outline: fractional depth leaves 6", kOutlined, "get_outline", R"({"depth":2.5})", 8000,
         kOutlineLines + kOutlineFooter, false},
        {"outline: negative depth leaves 6", kOutlined, "get_outline", R"({"depth":-2})", 8000,
         kOutlineLines + kOutlineFooter, false},
        {"outline: blank document", " \n\t", "get_outline", "{}", 8000, "Document is empty.", false},
        {"outline: no headings", "Just text, żółw.", "get_outline", "{}", 8000,
         "Document has no headings (~16 characters / ~5 tokens). Read it with get_document_content (use page=1, 2, "
         "\u2026 to paginate a large document).",
         false},

        {"content: one page, nothing added", kOutlined, "get_document_content", "{}", 8000, kOutlined, false},
        {"content: page beyond the last", kOutlined, "get_document_content", R"({"page":2})", 8000,
         "Page 2 is out of range \u2014 the document has 1 page(s).", false},
        {"content: blank document", "  ", "get_document_content", "{}", 8000,
         "Document is empty. Use append_content to add content.", false},
        {"content: first of three pages", kThreePages, "get_document_content", R"({"page":0})", 40,
         std::string(38, 'x') + ".\n\n[Page 1/3. " + kPagingHint +
             " Call get_document_content(page=2) for the next page.]",
         false},
        {"content: last of three pages", kThreePages, "get_document_content", R"({"page":3})", 40,
         " end.\n\n[Page 3/3. " + kPagingHint + "]", false},
        {"content: fractional page reads as 1", kThreePages, "get_document_content", R"({"page":1.5})", 40,
         std::string(38, 'x') + ".\n\n[Page 1/3. " + kPagingHint +
             " Call get_document_content(page=2) for the next page.]",
         false},
        {"content: pages of a document with headings", kBigSection, "get_document_content", R"({"page":2})", 40,
         std::string(38, 'x') + ".\n\n[Page 2/4. Document has 1 sections (~23 tokens total). Use get_outline, then "
                                "get_document_content(section=\"#anchor\"), or semantic_search for targeted queries. "
                                "Call get_document_content(page=3) for the next page.]",
         false},
        {"content: section by anchor", kOutlined, "get_document_content", R"({"section":"#part-a"})", 8000,
         "#part-a \"Part A\":\n\n## Part A\nText a.\n", false},
        {"content: section by heading text, one part whatever the page", kOutlined, "get_document_content",
         R"({"section":"Part A","page":5})", 8000, "#part-a \"Part A\":\n\n## Part A\nText a.\n", false},
        {"content: section '#' alone", kOutlined, "get_document_content", R"({"section":"#"})", 8000,
         "Section \"#" + kNotFound, false},
        {"content: empty section", kOutlined, "get_document_content", R"({"section":""})", 8000,
         "Section \"" + kNotFound, false},
        {"content: unknown section as written", kOutlined, "get_document_content", R"({"section":"Nope"})", 8000,
         "Section \"Nope" + kNotFound, false},
        {"content: first part of a section", kBigSection, "get_document_content", R"({"section":"big"})", 40,
         "#big \"Big\" \u2014 part 1/4:\n\n# Big\n\n\n[Section part 1/4. Call "
         "get_document_content(section=\"#big\", page=2) for the next part.]",
         false},
        {"content: last part of a section", kBigSection, "get_document_content", R"({"section":"big","page":4})", 40,
         "#big \"Big\" \u2014 part 4/4:\n\n end.\n\n[End of section #big (part 4/4).]", false},
        {"content: part beyond the last", kBigSection, "get_document_content", R"({"section":"big","page":5})", 40,
         "#big \"Big\" \u2014 part 4/4:\n\n end.\n\n[Section #big has only 4 part(s); requested page 5 does not exist "
         "\u2014 this is the last part.]",
         false},

        {"unknown tool", "a", "frobnicate", "{}", 8000, "Unknown tool: frobnicate", true},
        {"names differ in case", "a", "Search_Document", R"({"query":"a"})", 8000, "Unknown tool: Search_Document", true},
        {"semantic_search without a database", "a", "semantic_search", R"({"query":"a"})", 8000,
         "semantic_search unavailable: document not indexed", true},
        {"a tool name in another case goes to the executor", "a", "Semantic_search", R"({"query":"a"})", 8000,
         "Unknown tool: Semantic_search", true},
        {"view_image: a document without images embeds none", "a", "view_image", R"({"path":"a.png"})", 8000,
         "This image is not referenced by the document; only images embedded in it (![\u2026](path)) can be viewed: "
         "a.png",
         true},
        {"execute_ostrel without a registry", "a", "execute_ostrel", R"({"ostrel_id":"x"})", 8000,
         "execute_ostrel unavailable: Ostrels registry not available", true},
    };
    for (const auto& row : rows) {
        // A new turn for each row keeps anything one call leaves behind from reaching the next
        // row.
        ToolCallTurn turn(row.document);
        const auto outcome = turn.call(row.tool, row.input, row.max_result_chars);
        // EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
        EXPECT_EQ(outcome.text, row.text) << row.name;
        EXPECT_EQ(outcome.is_error, row.is_error) << row.name;
        // Whatever the outcome, failed calls included, a reading tool records no edit, returns no
        // image and leaves the working copy byte for byte as it was.
        EXPECT_TRUE(outcome.mutations.empty()) << row.name;
        EXPECT_FALSE(outcome.image) << row.name;
        EXPECT_EQ(turn.working_copy.content, row.document) << row.name;
    }
}

TEST(ReadingToolCalls, OutlineLowersItsDepthToFit)
{
    // One top heading, twelve sections and twelve Detail headings make the 25 sections looked for
    // below. The Detail lines are what depth 2 leaves out.
    std::string document = "# Top\n";
    for (int section = 1; section <= 12; ++section)
        document += "## Section " + std::to_string(section) + "\n### Detail\ntext\n";
    ToolCallTurn turn(document);
    // Both reference outlines come from the tool itself, so the expected text can be put together
    // from them instead of being spelled out.
    const std::string full = turn.call("get_outline", "{}").text;
    const std::string two_levels = turn.call("get_outline", R"({"depth":2})").text;
    ASSERT_LT(two_levels.size(), full.size());

    // Too long at depth 3 but within the budget at depth 2: the note names 2 and 3.
    const std::string note = "\n\n[Outline shown to depth 2 to fit; call get_outline with depth=3 for deeper headings, "
                             "or read a section directly.]";
    // The tightest budget that still holds the depth 2 outline plus the note. size() counts bytes,
    // which equals characters here because the outline is plain ASCII.
    const auto budget = two_levels.size() + note.size();
    // If the full outline fitted this budget, it would come back whole and the lowering would not
    // be exercised.
    ASSERT_LT(budget, full.size());
    const std::string lowered = turn.call("get_outline", "{}", budget).text;
    // The note belongs between the heading lines and the footer, so the reference text is split at
    // the blank line that opens the footer.
    const auto footer = two_levels.find("\n\n25 sections");
    ASSERT_NE(footer, std::string::npos);
    EXPECT_EQ(lowered, two_levels.substr(0, footer) + note + two_levels.substr(footer));

    // At depth 1 the loop stops even when the text is still too long; the cut notice follows.
    const std::string cut = turn.call("get_outline", "{}", 60).text;
    // 60 characters cannot hold even the single heading line with its footer, so the cut falls
    // after the start of the Top line.
    EXPECT_TRUE(cut.starts_with("#top [h1] \"Top\""));
    EXPECT_NE(cut.find("...\n\n[Truncated - "), std::string::npos);
}

TEST(SplitPages, CoverTheTextInOrder)
{
    // Empty text still gives one page, an empty one, so the result has a first element even here.
    EXPECT_EQ(split_pages("", 100), (std::vector<ByteRange>{{0, 0}}));
    EXPECT_EQ(split_pages("short", 100), (std::vector<ByteRange>{{0, 5}}));
    // A budget below four characters still pages by one token.
    EXPECT_EQ(split_pages("abcdefgh", 3), (std::vector<ByteRange>{{0, 4}, {4, 8}}));
    // A cut never splits a character.
    EXPECT_EQ(split_pages("\u0105\u0105\u0105", 4), (std::vector<ByteRange>{{0, 4}, {4, 6}}));
    // Pages inside the runs of 5000 and 3000 letters have no space or sentence end to break at, so
    // the splitter has to cut within a run and still keep to 1000.
    const std::string text = std::string(5000, 'a') + " " + std::string(3000, 'b') + ". end";
    const auto pages = split_pages(text, 1000);
    // Each page must start where the previous one ended, hold at least one byte and stay within
    // the budget. With the check after the loop, this shows that no byte is lost, repeated or
    // moved.
    std::size_t position = 0;
    for (const auto& page : pages) {
        ASSERT_EQ(page.start, position);
        ASSERT_GT(page.end, page.start);
        ASSERT_LE(page.end - page.start, 1000u);
        position = page.end;
    }
    EXPECT_EQ(position, text.size());
}

TEST(ReadingToolCalls, LaterCallsSeeTheCurrentContent)
{
    ToolCallTurn turn("# One\n");
    turn.working_copy.content += "## Two\n";
    EXPECT_EQ(turn.call("search_document", R"({"query":"two"})").text, "Found 1 matches for 'two':\n\n  L2: ## Two");
}

} // namespace
} // namespace ostrel::chat_tools
