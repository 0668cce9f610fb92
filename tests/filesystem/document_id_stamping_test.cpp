/*
 * Writes document ids into the front matter of temporary markdown files and compares the resulting
 * bytes. ensure_document_id keeps a usable id or makes one, write_document_id offers a candidate
 * that yields to an existing id, and overwrite_document_id replaces what is there. The tests hold
 * them to changing as little of the file as possible and to leaving it alone when they refuse.
 * Reading back goes through read_document_id_from_file, so the writing side and the reading side
 * must agree on what counts as an id.
 */
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "filesystem/atomic_write.hpp"
#include "filesystem/document_id.hpp"
#include "filesystem/document_id_stamping.hpp"
#include "filesystem/frontmatter_document.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ostrel::testing::read_text;

// GoogleTest builds a new fixture object for each test, so no test sees the files of another.
class IdStamping : public ::testing::Test {
protected:
    std::filesystem::path write(const std::string& name, const std::string& text) { return m_dir.write(name, text); }
    ostrel::testing::TempDir m_dir;
};

TEST_F(IdStamping, FileWithoutFrontMatterGetsAMinimalBlockAndKeepsEveryByte)
{
    // None of these holds a complete block, not even the one with an opening fence that is never
    // closed, so the whole text counts as body and a block is put ahead of it. The byte-order mark
    // therefore ends up after the new block.
    for (std::string original : {std::string("Hello\n"), std::string("\n\n# Title\n"), std::string(""),
                                 std::string("\xEF\xBB\xBF# BOM\r\nline\r\n"), std::string("---\nnever closed\n")}) {
        SCOPED_TRACE(original);
        const auto path = write("a.md", original);
        auto id = ensure_document_id(path);
        ASSERT_TRUE(id) << id.error().message();
        EXPECT_TRUE(is_valid_document_id(*id));
        const std::string text = read_text(path);
        const std::string_view line_break = original.find("\r\n") != std::string::npos ? "\r\n" : "\n";
        // What was added is found by length: the original has to be the tail of the new text, and
        // the rest is the head.
        const std::string head = text.substr(0, text.size() - original.size());
        EXPECT_EQ(text.substr(head.size()), original);
        // Stamped times end in +00:00, not in the Z that the serializer writes, and a fraction, if
        // present, has three to nine digits.
        const std::string time = "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\\.[0-9]{3,9})?\\+00:00";
        const std::string nl = line_break == "\r\n" ? "\r\n" : "\n";
        // MatchesRegex matches the whole string, so the head holds these three keys, the fences
        // and one blank line and nothing more. The id can stand in the pattern unescaped, because
        // a valid one has no special characters.
        EXPECT_THAT(head, MatchesRegex("---" + nl + "id: " + *id + nl + "created: " + time + nl + "modified: " + time + nl
                                       + "---" + nl + nl));
        // Cuts out both times and compares them: 9 is the length of "created: " and 10 that of
        // "modified: ", and each value runs to the next line break.
        EXPECT_EQ(head.substr(head.find("created: ") + 9, head.find(nl, head.find("created: ")) - head.find("created: ") - 9),
                  head.substr(head.find("modified: ") + 10, head.find(nl, head.find("modified: ")) - head.find("modified: ") - 10));
        EXPECT_EQ(read_document_id_from_file(path), *id);
    }
}

TEST_F(IdStamping, StampingTwiceChangesNothing)
{
    const auto path = write("a.md", "---\ntitle: A   # a comment\nsummary: B\n---\nBody");
    auto first = ensure_document_id(path);
    ASSERT_TRUE(first) << first.error().message();
    const std::string after_first = read_text(path);
    // Comparing bytes would miss a rewrite with the same content, so the stamp is compared too.
    const auto stamp = file_stamp(path);
    auto second = ensure_document_id(path);
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, *first);
    EXPECT_EQ(read_text(path), after_first);
    EXPECT_EQ(file_stamp(path), stamp); // not even rewritten
    // A candidate does not displace a usable id. The call succeeds, returns the id already in the
    // file and reports through `differs` that it is not the one offered.
    auto candidate = write_document_id(path, "doc_bbbbbbbbbbbb");
    ASSERT_TRUE(candidate);
    EXPECT_EQ(candidate->id, *first);
    EXPECT_TRUE(candidate->differs);
    EXPECT_EQ(file_stamp(path), stamp);
}

TEST_F(IdStamping, IdLineGoesFirstAndTheRestStaysByteForByte)
{
    struct Case {
        const char* original;
        const char* expected; // with ID for the id
    };
    // The new line takes the line ending of the block and goes directly below the opening fence,
    // even above a blank line, and the spaces after the fences stay. A replaced value takes its
    // trailing comment with it, as `# old` shows. A null block counts as an empty mapping.
    const Case cases[] = {
        {"---\ntitle: A\n# a comment\nsummary: B\n---\nBody", "---\nid: ID\ntitle: A\n# a comment\nsummary: B\n---\nBody"},
        {"---\r\ntitle: A\r\n---\r\n\r\n\r\nBody\r\n", "---\r\nid: ID\r\ntitle: A\r\n---\r\n\r\n\r\nBody\r\n"},
        {"\n  \n---\ntitle: A\n---\n  indented body", "\n  \n---\nid: ID\ntitle: A\n---\n  indented body"},
        {"---\n---\nBody", "---\nid: ID\n---\nBody"},
        {"--- \n  \ntitle:   spaced   \n---   \nBody", "--- \nid: ID\n  \ntitle:   spaced   \n---   \nBody"},
        // The key is there but holds no usable id: its value is replaced where it stands.
        {"---\ntitle: A\nid: 42   # old\ntags: [x]\n---\nB", "---\ntitle: A\nid: ID\ntags: [x]\n---\nB"},
        {"---\nid: ''\n---\nB", "---\nid: ID\n---\nB"},
        {"---\nid:\n---\nB", "---\nid: ID\n---\nB"},
        // A flow mapping cannot take a line: the YAML is written again from its tree.
        {"---\n{title: A, tags: [x]}\n---\nB", "---\nid: ID\ntitle: A\ntags:\n- x\n---\nB"},
        {"---\nid:\n  - a\n  - b\ntitle: A\n---\nB", "---\nid: ID\ntitle: A\n---\nB"},
        {"---\n~\n---\nB", "---\nid: ID\n---\nB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.original);
        const auto path = write("c.md", c.original);
        auto id = ensure_document_id(path);
        ASSERT_TRUE(id) << id.error().message();
        std::string expected = c.expected;
        // The search is case-sensitive, so it finds the placeholder and not the `id:` key before
        // it.
        expected.replace(expected.find("ID"), 2, *id);
        EXPECT_EQ(read_text(path), expected);
        EXPECT_EQ(read_document_id_from_file(path), *id);
    }
}

TEST_F(IdStamping, CandidateAndOverwrite)
{
    const auto fresh = write("fresh.md", "Body\n");
    // With no id in the file the candidate is used as given, so `differs` is false.
    auto written = write_document_id(fresh, "doc_cccccccccccc");
    ASSERT_TRUE(written);
    EXPECT_EQ(written->id, "doc_cccccccccccc");
    EXPECT_FALSE(written->differs);
    EXPECT_EQ(read_document_id_from_file(fresh), "doc_cccccccccccc");

    // A candidate that YAML would read as something else is quoted.
    const auto odd = write("odd.md", "---\ntitle: A\n---\nBody\n");
    ASSERT_TRUE(write_document_id(odd, "a: b #c"));
    EXPECT_EQ(read_document_id_from_file(odd), "a: b #c");

    const auto copy = write("copy.md", "---\ntitle: A\nid: doc_aaaaaaaaaaaa  # keep place\ntags: [x]\n---\nBody");
    // Unlike write_document_id, this replaces a usable id as well. The line keeps its place
    // between `title` and `tags` but loses its comment.
    ASSERT_TRUE(overwrite_document_id(copy, "doc_dddddddddddd"));
    EXPECT_EQ(read_text(copy), "---\ntitle: A\nid: doc_dddddddddddd\ntags: [x]\n---\nBody");
    ASSERT_TRUE(overwrite_document_id(fresh, "doc_eeeeeeeeeeee"));
    EXPECT_EQ(read_document_id_from_file(fresh), "doc_eeeeeeeeeeee");
}

TEST_F(IdStamping, RefusalsLeaveTheFileUntouched)
{
    struct Case {
        const char* name;
        const char* text;
        const char* message;
    };
    // The last two are refused for their names: the PDF holds an empty block that a markdown file
    // could have stamped, and README has no extension, which the message shows as empty quotes.
    const Case cases[] = {
        {"list.md", "---\n- a\n- b\n---\nBody", "Frontmatter is not a YAML mapping"},
        {"tagged.md", "---\n!thing {a: 1}\n---\nBody", "Frontmatter is not a YAML mapping"},
        {"broken.md", "---\na: [unclosed\n---\nBody", "Invalid YAML frontmatter: "},
        {"notes.PDF", "---\n---\n", "Document id helpers refuse non-markdown file: "},
        {"README", "text", "(ext=\"\")."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = write(c.name, c.text);
        auto id = ensure_document_id(path);
        ASSERT_FALSE(id);
        EXPECT_THAT(id.error().message(), HasSubstr(c.message));
        EXPECT_EQ(read_text(path), c.text);
    }
    auto pdf = require_markdown_file(m_dir / "notes.PDF");
    ASSERT_FALSE(pdf);
    // The extension is reported in lower case, while the path keeps the spelling PDF.
    EXPECT_EQ(pdf.error().message(),
              "Document id helpers refuse non-markdown file: " + (m_dir / "notes.PDF").string() + " (ext=\"pdf\").");
    auto missing = ensure_document_id(m_dir / "missing.md");
    ASSERT_FALSE(missing);
    EXPECT_THAT(missing.error().message(), HasSubstr("Cannot read file "));
    // In UTF-8 the byte E9 opens a three-byte sequence, so a line break right after it makes the
    // text invalid.
    const auto latin1 = write("latin1.md", "caf\xE9\n");
    auto not_utf8 = ensure_document_id(latin1);
    ASSERT_FALSE(not_utf8);
    EXPECT_THAT(not_utf8.error().message(), HasSubstr("valid UTF-8"));
}

// With the file as the caller read it: stamped from that read, and never over a newer version.
TEST_F(IdStamping, StampingFromAReadTheCallerHolds)
{
    const auto path = write("a.md", "Hello\n");
    auto read = read_file_snapshot(path);
    ASSERT_TRUE(read);
    // This overload returns more than the id: `written` holds the new bytes and stamp, so a caller
    // can go on without reading the file again.
    auto ensured = ensure_document_id(path, *read);
    ASSERT_TRUE(ensured) << ensured.error().message();
    EXPECT_EQ(read_document_id_from_file(path), ensured->id);
    EXPECT_TRUE(read_text(path).ends_with("\n\nHello\n"));
    // The file as written is the file as a new read gives it, bytes and stamp.
    ASSERT_TRUE(ensured->written);
    auto again = read_file_snapshot(path);
    ASSERT_TRUE(again);
    EXPECT_EQ(ensured->written->bytes, again->bytes);
    EXPECT_TRUE(ensured->written->stamp == again->stamp);

    const auto changed = write("b.md", "Before\n");
    auto stale = read_file_snapshot(changed);
    ASSERT_TRUE(stale);
    // The file changes after the snapshot was taken. Stamping from the old bytes would undo this
    // write, so the call has to refuse.
    write("b.md", "After the read, longer\n");
    auto refused = ensure_document_id(changed, *stale);
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.error().message(), HasSubstr("changed on disk during frontmatter update"));
    EXPECT_EQ(read_text(changed), "After the read, longer\n");

    const auto latin1 = write("latin1.md", "caf\xE9\n");
    // Taking the snapshot accepts any bytes; the UTF-8 check comes with the stamping.
    auto not_utf8 = ensure_document_id(latin1, *read_file_snapshot(latin1));
    ASSERT_FALSE(not_utf8);
    EXPECT_EQ(not_utf8.error().message(), "Cannot read file " + latin1.native() + ": stream did not contain valid UTF-8");
    EXPECT_FALSE(ensure_document_id(m_dir / "notes.pdf", *read));
}

TEST_F(IdStamping, InsertIdIntoYamlText)
{
    // Works on the YAML between the fences, without a file. Blank text is replaced by the id line
    // alone, a usable id returns the text unchanged, and the number 42 does not count as one.
    EXPECT_EQ(*insert_frontmatter_id("title: A\n", "doc_x"), "id: doc_x\ntitle: A\n");
    EXPECT_EQ(*insert_frontmatter_id("  \n", "doc_x"), "id: doc_x\n");
    EXPECT_EQ(*insert_frontmatter_id("id: keep\n# c\n", "doc_x"), "id: keep\n# c\n");
    EXPECT_EQ(*insert_frontmatter_id("id: 42\n", "doc_x"), "id: doc_x\n");
    EXPECT_EQ(insert_frontmatter_id("- a\n", "doc_x").error().message(), "Frontmatter is not a YAML mapping");
}

} // namespace
} // namespace ostrel
