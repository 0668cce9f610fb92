// The document reader behind parse_document_content: its blocks, word count and front matter.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "document_files/core/parsed_document.hpp"

namespace ostrel::testing {
namespace {

using document_files::DocumentBlock;
using document_files::parse_document;

// Checks the reader at three levels: splitting a body into blocks, splitting off the front matter,
// and writing the result as JSON in pieces. `describe` flattens a block list into one string of
// the form `type(depth):content|`, so a whole list is compared at once and a block with empty
// content still shows. The last test takes `to_json(parse_document(...))` as the reference for the
// streamed text.
std::string describe(const std::vector<DocumentBlock>& blocks)
{
    std::string out;
    for (const DocumentBlock& block : blocks)
        out += block.block_type + "(" + std::to_string(block.depth) + "):" + block.content + "|";
    return out;
}

// A heading takes its depth from the number of `#`, may be indented and needs no space after them,
// but seven are plain text. A list marker needs a space and some content: `- ` alone becomes the
// text `-` and joins the text line before it. Digits before the dot are optional, so `. dot` is an
// item, while `A.` and `1.2.` are not.
TEST(ParsedDocument, ReadsBlocksLineByLine)
{
    struct Case {
        std::string body;
        std::string blocks;
    };
    // Neighbouring quote lines merge and nested markers are all stripped, but an indented `>` or
    // an indented fence is plain text. Inside a fence nothing is interpreted and the language
    // after the opening fence is dropped. A closed empty fence gives an empty code block; an
    // unclosed one gives a block only if it holds more than blanks.
    const std::vector<Case> cases = {
        {"", ""},
        {"## Title", "heading(2):Title|"},
        {"####### seven", "text(0):####### seven|"},
        {"   # indented", "heading(1):indented|"},
        {"#", "heading(1):|"},
        {"#word", "heading(1):word|"},
        {"1.", "text(0):1.|"},
        {"12. twelve\n. dot\nA. letter\n1.2. two dots", "list_item(0):twelve|list_item(0):dot|text(0):A. letter\n1.2. two dots|"},
        {"-word\n- \n- item", "text(0):-word\n-|list_item(0):item|"},
        {"*  spaced", "list_item(0): spaced|"},
        {"> one\n> two", "quote(0):one\ntwo|"},
        {"> > nested", "quote(0):nested|"},
        {"  > indented", "text(0):> indented|"},
        {"line one\nline two\n> quoted", "text(0):line one\nline two|quote(0):quoted|"},
        {"```js\n# not a heading\n- nor an item\n```", "code(0):# not a heading\n- nor an item|"},
        {"```\n```", "code(0):|"},
        {"```\n  \n", ""},
        {"```\nopen code", "code(0):open code|"},
        {"  ```\nx", "text(0):```\nx|"},
        {"a\r\nb\r\n\r\n# h\r\n", "text(0):a\nb|heading(1):h|"},
    };
    for (const Case& test_case : cases)
        EXPECT_EQ(describe(document_files::read_document_blocks(test_case.body)), test_case.blocks) << test_case.body;
}

TEST(ParsedDocument, SplitsOffTheFrontMatterAfterTrimming)
{
    // The blank lines before the first `---` must be trimmed before the front matter is looked
    // for. The body loses its outer blanks too, so `  Two words  ` becomes nine characters and two
    // words.
    const auto parsed = parse_document("\n\n---\nid: doc_0123456789ab\nstatus: draft\ntags: [x]\n---\n\n  Two words  \n\n");
    EXPECT_EQ(parsed.frontmatter.id, "doc_0123456789ab");
    EXPECT_EQ(parsed.raw_content, "Two words");
    EXPECT_EQ(parsed.word_count, 2u);
    const nlohmann::ordered_json json = document_files::to_json(parsed);
    EXPECT_EQ(json["frontmatter"]["status"], "draft");
    EXPECT_EQ(json["frontmatter"]["tags"], nlohmann::ordered_json({"x"}));
    // `json` is const, so `operator[]` cannot add a missing key here: the field must have been
    // written, as null.
    EXPECT_TRUE(json["frontmatter"]["converted"].is_null());
}

TEST(ParsedDocument, ABrokenFrontMatterIsReadAsText)
{
    const std::string text = "---\nid: [unclosed\n---\nbody";
    // The same text is read twice because a front matter that does not parse is replaced by a
    // default one with a fresh id, so the two ids differ. The text itself is kept whole,
    // delimiters included, and becomes a single text block.
    const auto first = parse_document(text);
    const auto second = parse_document(text);
    EXPECT_NE(first.frontmatter.id, second.frontmatter.id);
    EXPECT_EQ(first.raw_content, text);
    EXPECT_EQ(describe(first.blocks), "text(0):---\nid: [unclosed\n---\nbody|");
}

TEST(ParsedDocument, AnEmptyTextHasADefaultFrontMatter)
{
    const auto parsed = parse_document("");
    EXPECT_TRUE(parsed.blocks.empty());
    EXPECT_EQ(parsed.word_count, 0u);
    // Even with nothing to read, an id is made up, so callers can count on one.
    EXPECT_FALSE(parsed.frontmatter.id.empty());
}

// The answer written while it is sent is the record's JSON text, byte for byte, in pieces cut
// anywhere: within a body of several MiB, beside characters of two to four bytes.
TEST(ParsedDocument, TheStreamedAnswerIsTheRecordsJsonText)
{
    std::string long_body;
    // `5u << 20` is 5,242,880 bytes, and the loop stops at the first repeat that reaches it. The
    // repeated text mixes characters of two, three and four bytes with quotes, a backslash, a tab
    // and `\r\n`, so a cut may fall inside a character or an escape.
    while (long_body.size() < (5u << 20))
        long_body += "Une ligne \u00e9crite \u2014 \U0001F642 avec des \"guillemets\" et \\ \t.\r\n\n- item\n";
    const std::string cases[] = {
        "",
        "plain words\n",
        "---\nid: doc_0123456789ab\ntitle: A title\ntags: [a, b]\n---\n# Head\r\n\r\nSome words.\n```\ncode\n",
        "---\nstatus: [not, a, status]\n---\nBody.",
        "---\n: : not yaml\n---\nBody after a front matter that does not read.",
        "---\nid: doc_0123456789ab\n---\n" + long_body,
        long_body + "\U0001F642",
    };
    for (const std::string& content : cases) {
        SCOPED_TRACE(content.substr(0, 40));
        JsonText text = document_files::parsed_document_json_text(content);
        // This has to come before `joined()`, which consumes `text` through the move.
        ASSERT_TRUE(text.complete());
        const std::string streamed = std::move(text).joined();
        const std::string whole = document_files::to_json(parse_document(content)).dump();
        // From the blocks on, byte for byte; a front matter without an id or times has fresh ones
        // at each reading.
        const std::size_t streamed_blocks = streamed.find(",\"blocks\":");
        const std::size_t whole_blocks = whole.find(",\"blocks\":");
        ASSERT_NE(streamed_blocks, std::string::npos);
        // `EXPECT_TRUE` around `compare` keeps a failure short: it prints 200 bytes instead of two
        // texts of several MiB.
        EXPECT_TRUE(streamed.compare(streamed_blocks, std::string::npos, whole, whole_blocks) == 0)
            << streamed.substr(streamed_blocks, 200);
        // Cuts the front matter object out of the answer. The prefix `{"frontmatter":` is 15
        // characters, so with the blocks key at 100 the piece is `substr(15, 85)`, which ends just
        // before the comma and parses by itself.
        auto frontmatter = [](const std::string& answer, std::size_t end) {
            auto fields = nlohmann::json::parse(answer.substr(std::string("{\"frontmatter\":").size(),
                                                              end - std::string("{\"frontmatter\":").size()));
            // These keys are dropped even when the document states them, so an id given in the
            // text is not compared here.
            for (const char* fresh : {"id", "created", "modified"})
                fields.erase(fresh);
            return fields;
        };
        EXPECT_EQ(frontmatter(streamed, streamed_blocks), frontmatter(whole, whole_blocks));
    }
}

} // namespace
} // namespace ostrel::testing
