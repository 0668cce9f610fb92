/*
 * Runs document texts through four readers of a front matter block, which follow different rules
 * on purpose, and pins the result of each. A table gives one text per case with the outcome
 * expected from split_frontmatter, from body_with_offset and strip_frontmatter, and from
 * parse_frontmatter. Further tests compose a document and parse it back, check new records, and
 * check which paths count as markdown.
 */
#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "filesystem/frontmatter_block.hpp"
#include "filesystem/frontmatter_document.hpp"

namespace ostrel {
namespace {

using ::testing::HasSubstr;

// Zero cannot mark a missing block, because body_with_offset itself returns 0 in that case; the
// largest size_t is no real offset.
constexpr std::size_t kNoBlock = static_cast<std::size_t>(-1);

// One document text through every reader of the block: the parser's split, the body readers'
// offset, and parse_frontmatter's outcome.
struct BlockCase {
    const char* name;
    std::string text;
    std::optional<std::string> split_yaml; // nothing: split_frontmatter finds no block
    std::string split_rest;
    std::size_t body_offset; // kNoBlock: the body readers find none
    std::string parse_outcome; // the body, or "error: <message part>"
};

std::string repeat(std::string_view part, std::size_t times)
{
    std::string out;
    out.reserve(part.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out += part;
    return out;
}

std::vector<BlockCase> block_cases()
{
    // 20000 lines of 6 bytes make 120000 bytes of YAML, and the body below is 3.6 million bytes,
    // so the closing fence lies far from the start.
    const std::string huge_yaml = repeat("- tag\n", 20000);
    const std::string huge_body = repeat("line of body text\n", 200000);
    const std::string huge = "---\ntags:\n" + huge_yaml + "---\n\n" + huge_body;
    // Body offsets count bytes and include one blank line after the closing fence. For "plain"
    // that is 4 for the fence, 21 and 9 for the two keys, 4 for the closing fence and 1 for the
    // blank line, 39 in total. split_rest still has that blank line, and the parsed body loses all
    // its leading white space, as "indented" shows.
    return {
        {"plain", "---\nid: doc_0123456789ab\ntitle: A\n---\n\nBody\n", "id: doc_0123456789ab\ntitle: A\n", "\nBody\n", 39,
         "Body\n"},
        {"crlf", "---\r\nid: doc_0123456789ab\r\ntitle: A\r\n---\r\n\r\nBody\r\n", "id: doc_0123456789ab\r\ntitle: A\r\n",
         "\r\nBody\r\n", 44, "Body\r\n"},
        {"leading blank lines", "\n\n---\nid: x\n---\nBody", std::nullopt, "", kNoBlock, "Body"},
        {"closing fence with a trailing space", "---\nid: x\n--- \nBody", "id: x\n", "Body", kNoBlock, "Body"},
        {"four dashes open", "----\nid: x\n---\nBody", std::nullopt, "", 15, "error: Document does not have frontmatter"},
        {"byte-order mark", "\xEF\xBB\xBF---\nid: x\n---\nBody", std::nullopt, "", kNoBlock,
         "error: Document does not have frontmatter"},
        {"never closed", "---\nid: x", std::nullopt, "", kNoBlock, "error: Frontmatter not properly closed"},
        {"closed at the very end", "---\nid: x\n---", "id: x\n", "", 13, ""},
        {"empty text", "", std::nullopt, "", kNoBlock, "error: Document does not have frontmatter"},
        {"fence alone", "---", std::nullopt, "", kNoBlock, "error: Frontmatter not properly closed"},
        {"empty block", "---\n---\nBody", "", "Body", 8, "error: Failed to parse frontmatter YAML: EOF while parsing a value"},
        {"blank lines before the body", "---\nid: x\n---\n\n\n  indented", "id: x\n", "\n\n  indented", 15, "indented"},
        {"lone carriage returns break no line", "---\rid: x\r---\r", std::nullopt, "", kNoBlock,
         "error: Document does not have frontmatter"},
        {"trailing white space on fences", "---\xC2\xA0\nid: x\n---\t\r\nBody", "id: x\n", "Body", kNoBlock, "Body"},
        {"huge", huge, "tags:\n" + huge_yaml, "\n" + huge_body, 4 + 6 + huge_yaml.size() + 5, huge_body},
    };
}

// The readers disagree at the edges: blank lines ahead of the block are accepted by
// parse_frontmatter alone, a space after the closing fence defeats just the body readers, and four
// opening dashes get past just the body readers.
TEST(FrontmatterBlock, EveryReaderFollowsItsByteRules)
{
    for (const BlockCase& c : block_cases()) {
        SCOPED_TRACE(c.name);
        auto split = split_frontmatter(c.text);
        // Has to be fatal: the code below dereferences split_yaml whenever a block was found.
        ASSERT_EQ(split.has_value(), c.split_yaml.has_value());
        if (split) {
            EXPECT_EQ(split->yaml, *c.split_yaml);
            EXPECT_EQ(split->rest, c.split_rest);
            // The offset counts from the start of the document, so a caller can cut the rest out
            // of its own copy.
            EXPECT_EQ(c.text.substr(split->rest_offset), c.split_rest);
        }

        const BodyView body = body_with_offset(c.text);
        auto stripped = strip_frontmatter(c.text);
        // Without a block the two body readers answer differently: one gives the whole text at
        // offset 0, the other gives nothing.
        if (c.body_offset == kNoBlock) {
            EXPECT_EQ(body.offset, 0u);
            EXPECT_EQ(body.body, c.text);
            EXPECT_FALSE(stripped);
        } else {
            EXPECT_EQ(body.offset, c.body_offset);
            EXPECT_EQ(body.body, c.text.substr(c.body_offset));
            ASSERT_TRUE(stripped);
            EXPECT_EQ(*stripped, body.body);
        }

        auto parsed = parse_frontmatter(c.text);
        if (c.parse_outcome.starts_with("error: ")) {
            ASSERT_FALSE(parsed);
            // Seven is the length of the "error: " marker; what follows is looked for in the
            // message.
            EXPECT_THAT(parsed.error().message(), HasSubstr(c.parse_outcome.substr(7)));
        } else {
            ASSERT_TRUE(parsed) << parsed.error().message();
            EXPECT_EQ(parsed->body, c.parse_outcome);
        }
    }
}

TEST(FrontmatterBlock, ParsedRecordOfTheBasicDocument)
{
    // Both line endings must give the same record; a carriage return left on a line would show up
    // in the id or the title.
    for (std::string text : {std::string("---\nid: doc_0123456789ab\ntitle: A\n---\n\nBody\n"),
                             std::string("---\r\nid: doc_0123456789ab\r\ntitle: A\r\n---\r\n\r\nBody\r\n")}) {
        auto parsed = parse_frontmatter(text);
        ASSERT_TRUE(parsed) << parsed.error().message();
        EXPECT_EQ(parsed->frontmatter.id, "doc_0123456789ab");
        EXPECT_EQ(parsed->frontmatter.title, "A");
    }
}

TEST(FrontmatterBlock, ComposedDocumentParsesBack)
{
    DocumentFrontmatter record = new_created_frontmatter("Quarterly report");
    record.tags = {"finance", "2024"};
    auto text = compose_document(record, "\n\n# Heading\nText\n");
    ASSERT_TRUE(text) << text.error().message();
    EXPECT_TRUE(text->starts_with("---\nid: " + record.id + "\ntitle: Quarterly report\n"));
    // Three line breaks follow the closing fence line: one blank line added by compose_document
    // and the two the body began with.
    EXPECT_NE(text->find("\n---\n\n\n\n# Heading"), std::string::npos);
    auto parsed = parse_frontmatter(*text);
    ASSERT_TRUE(parsed) << parsed.error().message();
    EXPECT_EQ(parsed->frontmatter, record);
    // The body does not come back byte for byte, because parsing drops its leading blank lines.
    // The record does, times included.
    EXPECT_EQ(parsed->body, "# Heading\nText\n");
}

TEST(FrontmatterBlock, NewRecordsCarryTheirSource)
{
    const DocumentFrontmatter created = new_created_frontmatter("T");
    const DocumentFrontmatter imported = new_imported_frontmatter("T");
    EXPECT_EQ(created.source, "create");
    EXPECT_EQ(imported.source, "import");
    EXPECT_EQ(created.created, created.modified);
    EXPECT_EQ(created.status, DocumentStatus::Active);
    // The same title gives no shared identity; each new record gets its own id.
    EXPECT_NE(created.id, imported.id);
}

TEST(FrontmatterBlock, MarkdownPaths)
{
    // The last extension decides, whatever its letter case, so x.playbook.md passes and a.md.bak
    // below does not.
    for (const char* path : {"a.MD", "dir/a.markdown", "notes.txt", "x.playbook.md", "/w/a.Md"})
        EXPECT_TRUE(is_markdown_path(path)) << path;
    // A name that is just `.md` has no extension by the rules of std::filesystem, and an extension
    // with an invalid byte is simply no match.
    for (const char* path : {"a.pdf", ".md", "README", "a.md.bak", "a.\xFF" "md", ""})
        EXPECT_FALSE(is_markdown_path(path)) << path;
}

} // namespace
} // namespace ostrel
