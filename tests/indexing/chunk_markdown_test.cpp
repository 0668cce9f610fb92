// The chunker on small bodies: what each kind of block gives, the section paths, the Markdown
// the parser adds beyond CommonMark, the cut of long text, the merging and the UTF-16 offsets.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "indexing/chunking/chunk_markdown.hpp"

namespace ostrel::indexing {
namespace {

// Feeds short Markdown bodies to chunk_markdown and compares the chunks it returns with
// hand-written ones. One table checks content, section path and type, a second checks offsets and
// token counts, and two more tests cover the cut of long text and the token estimate alone. The
// table tests walk their cases in a loop, name the case in a trace and check the number of chunks
// before they index into them. Nearly all calls share a maximum of 500 tokens and the title "T",
// so min_tokens is what decides whether small pieces merge.
struct Expected {
    std::string content;
    std::string path;
    ChunkType type = ChunkType::Text;
};

struct Case {
    std::string name;
    std::string body;
    std::uint64_t min_tokens; // 0 keeps every piece apart
    std::vector<Expected> chunks;
};

TEST(ChunkMarkdown, BodiesGiveTheseChunks)
{
    // Four ASCII characters count as one token, so each string is named after its size: 4 * 480
    // characters make 480 tokens.
    const std::string code480 = std::string(4 * 480, 'a');
    const std::string code40 = std::string(4 * 40, 'b');
    const std::string code30 = std::string(4 * 30, 'c');
    const std::string code100 = std::string(4 * 100, 'd');
    // The closing blank line lets two fenced blocks be concatenated and still parse as two. The
    // fences and the newline before the closing one are not part of the expected content.
    const auto fenced = [](const std::string& code) { return "```\n" + code + "\n```\n\n"; };
    // The last three cases fix the merge rule with a minimum of 50 and a maximum of 500. A piece
    // of 40 joins the 480 before it although the sum is 520, but a piece of 30 does not take in a
    // following 480, which would make 510. Two pieces of 100 would fit together, yet stay apart
    // because neither is below the minimum.
    const Case cases[] = {
        {"empty", "", 50, {}},
        {"white space only", " \n\t\n  \n", 50, {}},
        {"html only", "<div>\n</div>\n", 50, {}},
        {"three small sections merge under the first path", "Intro.\n\n# A\n\nPara a.\n\n## B\n\nPara b.\n", 50,
         {{"Intro.\n\nA\n\nPara a.\n\nB\n\nPara b.", "T"}}},
        {"a heading closes deeper ones", "# A\n\n## B\n\n### C\n\n## D\n\ntext\n", 0,
         {{"A", "A"}, {"B", "A > B"}, {"C", "A > B > C"}, {"D\n\ntext", "A > D"}}},
        {"bullets", "- a\n- b\n", 0, {{"- a\n- b", "T", ChunkType::List}}},
        {"numbers become bullets", "1. a\n2. b\n", 0, {{"- a\n- b", "T", ChunkType::List}}},
        {"a nested list closes the outer piece", "- a\n  - b\n- c\n", 0,
         {{"- a- b", "T", ChunkType::List}, {"- c", "T", ChunkType::List}}},
        {"code block", "Before.\n\n```rust\nfn x() {}\n```\n", 0,
         {{"Before.", "T"}, {"fn x() {}", "T", ChunkType::Code}}},
        {"inline code keeps backticks in the path", "# Use `x` now\n\nText.\n", 0,
         {{"Use `x` now\n\nText.", "Use `x` now"}}},
        {"smart punctuation", "\"Quoted\" -- text...\n", 0, {{"\xE2\x80\x9CQuoted\xE2\x80\x9D \xE2\x80\x93 text\xE2\x80\xA6", "T"}}},
        {"html, links and images keep their text only", "A <b>bold</b> [link](http://x) ![alt](i.png).\n", 0,
         {{"A bold link alt.", "T"}}},
        {"table cells run together", "| a | b |\n|---|---|\n| c | d |\n", 0, {{"abcd", "T"}}},
        {"task markers add nothing", "- [ ] open\n- [x] done\n", 0, {{"- open\n- done", "T", ChunkType::List}}},
        {"heading attributes are cut from the title", "# Terms {#terms}\n\nText.\n", 0, {{"Terms\n\nText.", "Terms"}}},
        {"math in a heading adds nothing", "# Area $a^2$\n\nText.\n", 0, {{"Area \n\nText.", "Area"}}},
        {"math in a paragraph adds nothing", "Let $x = 1$ hold.\n", 0, {{"Let  hold.", "T"}}},
        {"a +++ block at the start is content", "+++\ntitle = 1\n+++\nBody.\n", 0, {{"title = 1\nBody.", "T"}}},
        {"a footnote stays where it stands", "Text[^1] here.\n\n[^1]: The note.\n\nAfter.\n", 0,
         {{"Text here.\n\nThe note.\n\nAfter.", "T"}}},
        {"an unreferenced footnote is kept", "Intro.\n\n[^u]: Unused note.\n\nEnd.\n", 0,
         {{"Intro.\n\nUnused note.\n\nEnd.", "T"}}},
        {"wiki links", "See [[Page|the page]] and [[Other]].\n", 0, {{"See the page and Other.", "T"}}},
        {"superscript and subscript", "x^2^ and H~2~O\n", 0, {{"x2 and H2O", "T"}}},
        {"block-quote kind marker", "> [!NOTE]\n> Be careful.\n", 0, {{"Be careful.", "T"}}},
        {"definition list marker", "Term\n: The meaning.\n", 0, {{"Term The meaning.", "T"}}},
        {"a small piece joins a large one before it", fenced(code480) + fenced(code40), 50,
         {{code480 + "\n\n" + code40, "T", ChunkType::Code}}},
        {"a large piece does not join a small one past the maximum", fenced(code30) + fenced(code480), 50,
         {{code30, "T", ChunkType::Code}, {code480, "T", ChunkType::Code}}},
        {"two pieces of the minimum stay apart", fenced(code100) + fenced(code100), 50,
         {{code100, "T", ChunkType::Code}, {code100, "T", ChunkType::Code}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "T" is the document title. It is the path of text that stands before any heading; once a
        // heading is open the path is built from headings alone, as in "A > B".
        const std::vector<Chunk> chunks = chunk_markdown(c.body, 500, c.min_tokens, "T");
        // The fatal check keeps the loop below from reading past the shorter vector. It leaves the
        // whole test, so the cases after a wrong count do not run.
        ASSERT_EQ(chunks.size(), c.chunks.size());
        for (std::size_t idx = 0; idx < chunks.size(); ++idx) {
            EXPECT_EQ(chunks[idx].content, c.chunks[idx].content) << idx;
            EXPECT_EQ(chunks[idx].section_path, c.chunks[idx].path) << idx;
            EXPECT_EQ(chunks[idx].chunk_type, c.chunks[idx].type) << idx;
        }
    }
}

TEST(ChunkMarkdown, OffsetsAndTokenCounts)
{
    // The three vectors run in parallel, one entry per expected chunk, and the length of starts
    // doubles as the expected number of chunks.
    struct Offsets {
        std::string name;
        std::string body;
        std::uint64_t min_tokens;
        std::vector<std::uint64_t> starts, ends, tokens;
    };
    // Offsets count UTF-16 units, not bytes. The two-byte letter is one unit, so the heading after
    // it and two newlines starts at 3, where bytes would give 4. The four-byte character is a
    // surrogate pair of two units, so its heading starts at 4 and not at 6.
    const Offsets cases[] = {
        // Pieces of 2, 3 and 3 tokens merge; the count is their sum, not an estimate of the join.
        {"merged sections", "Intro.\n\n# A\n\nPara a.\n\n## B\n\nPara b.\n", 50, {0}, {35}, {8}},
        // The heading's piece starts at its "#", the first piece ends where its paragraph ends.
        {"sections apart", "Intro.\n\n# A\n\nPara a.\n", 0, {0, 8}, {6, 20}, {2, 3}},
        {"one two-byte letter before", "\xC3\xA9\n\n# H\n\nx\n", 0, {0, 3}, {1, 9}, {1, 1}},
        {"one four-byte character before", "\xF0\x9F\x98\x80\n\n# H\n\nx\n", 0, {0, 4}, {2, 10}, {1, 1}},
        // The text before a code block ends where the block starts.
        {"a code block starts at its fence", "Before.\n\n```\nx\n```\n", 0, {0, 9}, {9, 18}, {2, 1}},
        {"a list right after a code block starts at its end", "```\nx\n```\n- a\n", 0, {0, 9}, {9, 13}, {1, 1}},
        {"a list at the start starts at 0", "- a\n", 0, {0}, {3}, {1}},
    };
    for (const Offsets& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Chunk> chunks = chunk_markdown(c.body, 500, c.min_tokens, "T");
        ASSERT_EQ(chunks.size(), c.starts.size());
        for (std::size_t idx = 0; idx < chunks.size(); ++idx) {
            EXPECT_EQ(chunks[idx].start_offset, c.starts[idx]) << idx;
            EXPECT_EQ(chunks[idx].end_offset, c.ends[idx]) << idx;
            EXPECT_EQ(chunks[idx].token_count, c.tokens[idx]) << idx;
        }
    }
}

TEST(ChunkMarkdown, LongTextIsCutOnceAtASentenceEndWithinTheBudget)
{
    // Each sentence is exactly 100 characters, so 500 tokens, or 2000 characters, hold 20 of the
    // 30. Without the space at the cut the first chunk has 1999 characters, which still round up
    // to 500 tokens. The other ten leave 999, well above the minimum of 50, so they are not merged
    // back.
    std::string sentence = std::string(98, 'x') + ". ";
    std::string body;
    for (int idx = 0; idx < 30; ++idx)
        body += sentence;
    const std::vector<Chunk> chunks = chunk_markdown(body, 500, 50, "T");
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].content.size(), 1999u);
    EXPECT_EQ(chunks[0].content.back(), '.');
    EXPECT_EQ(chunks[0].token_count, 500u);
    EXPECT_EQ(chunks[1].content.size(), 999u);
    // The rest keeps the start of the text event it came from.
    EXPECT_EQ(chunks[0].start_offset, 0u);
    // The second chunk's own text begins at 2000 in the body, but the paragraph is a single text
    // event that starts at 0.
    EXPECT_EQ(chunks[1].start_offset, 0u);
}

// The estimate is a quarter of the length rounded up, so 9 gives 3 and 0 stays 0. Exact arithmetic
// would give 4194305 for the last value.
TEST(ChunkMarkdown, TokenEstimateIsSinglePrecision)
{
    EXPECT_EQ(estimate_tokens(0), 0u);
    EXPECT_EQ(estimate_tokens(1), 1u);
    EXPECT_EQ(estimate_tokens(8), 2u);
    EXPECT_EQ(estimate_tokens(9), 3u);
    EXPECT_EQ(estimate_tokens(16777217), 4194304u); // 16777217 is not a float: it rounds down first
}

} // namespace
} // namespace ostrel::indexing
