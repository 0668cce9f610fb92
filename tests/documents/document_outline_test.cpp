/*
 * Runs literal Markdown through build_document_outline and checks the entries by title, level,
 * anchor and number, and by the slice section_text cuts for them. An entry's start and end are
 * byte offsets, so section_text must get the very string the outline was built from. Later tests
 * hand a finished outline to the lookups find_outline_section and anchor_for_section_path, and to
 * outline_to_json. The tests of read_document_body write their files below a TempDir, as it takes
 * a path and not a text.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "documents/document_outline.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::documents {
namespace {

// Reduces an outline to its titles in order, so that one comparison shows a missing, extra or
// misplaced heading.
std::vector<std::string> titles(const std::vector<OutlineEntry>& entries)
{
    std::vector<std::string> out;
    for (const OutlineEntry& entry : entries)
        out.push_back(entry.title);
    return out;
}

TEST(DocumentOutline, SectionsRunToTheNextHeadingOfTheSameOrHigherLevel)
{
    // B is of level 2 and does not end A, so A's slice runs over B up to "# C". C is of level 1
    // and ends both; with no heading after it, its own slice runs to the end of the text.
    const std::string text = "# A\na\n## B\nb\n# C\nc\n";
    const auto outline = build_document_outline(text);
    // An ASSERT, since the lines below index into the outline and must not run on a shorter one.
    ASSERT_EQ(outline.size(), 3u);
    EXPECT_EQ(section_text(text, outline[0]), "# A\na\n## B\nb\n");
    EXPECT_EQ(section_text(text, outline[1]), "## B\nb\n");
    EXPECT_EQ(section_text(text, outline[2]), "# C\nc\n");
    EXPECT_EQ(outline[0].level, 1);
    EXPECT_EQ(outline[1].level, 2);
}

TEST(DocumentOutline, OnlyTopLevelHashHeadingsCount)
{
    // The blank line after <div> ends the HTML block. Without it "# After html" would belong to
    // the block and be no heading.
    const std::string text = "# Top\n\n> # Quoted\n\n- # In a list\n\n```\n# In code\n```\n\n<div>\n\n# After html\n\n"
                             "Setext\n===\n\n#tag\n===\n\n## Last\n";
    const auto outline = build_document_outline(text);
    // The quoted and listed headings are missing and end no section; an underlined heading
    // counts only when its first line begins with "#".
    EXPECT_EQ(titles(outline), (std::vector<std::string>{"Top", "After html", "#tag", "Last"}));
    // Top takes in the quote, the list and the code block whole: its end is the byte where "#
    // After html" starts, with no gap between the two.
    EXPECT_EQ(outline[0].end, outline[1].start);
    // "#tag" is of level 1, so the level-2 heading after it lies inside its section.
    EXPECT_EQ(section_text(text, outline[2]), "#tag\n===\n\n## Last\n");
}

TEST(DocumentOutline, EmptyOutlines)
{
    // Text without a heading gives an empty outline, not an error, and an empty outline still
    // becomes a JSON array, not null.
    EXPECT_TRUE(build_document_outline("").empty());
    EXPECT_TRUE(build_document_outline("Just text.\n").empty());
    EXPECT_TRUE(build_document_outline("Underlined\n==========\n").empty());
    EXPECT_EQ(outline_to_json({}).dump(), "[]");
}

TEST(DocumentOutline, TitlesAsTheParserDeliversThem)
{
    struct Case {
        std::string heading;
        std::string title;
        std::string anchor;
    };
    // The title is what parsing leaves: the attribute block, maths, backticks, link target, tags
    // and closing hashes are gone, and quotes, dashes and dots are typographic. The anchor fits
    // that title and ignores {#custom-id}. "Pages 1--3..." first gets an en dash and an ellipsis,
    // then loses both as symbols: "pages-13". "Q & A" loses the ampersand but keeps both spaces as
    // hyphens: "q--a".
    const Case cases[] = {
        {"## Title {#custom-id .wide}", "Title", "title"},
        {"# Run `npm test` now", "Run npm test now", "run-npm-test-now"},
        {"# Energy $E=mc^2$", "Energy", "energy"},
        {"# It's done", "It\u2019s done", "its-done"},
        {"# Pages 1--3...", "Pages 1\u20133\u2026", "pages-13"},
        {"# See [the *docs*](http://x.test) <b>now</b>", "See the docs now", "see-the-docs-now"},
        {"#    Spaced out   ##   ", "Spaced out", "spaced-out"},
        {"#", "", "section"},
        {"# Q &amp; A", "Q & A", "q--a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        // Each heading is a document of its own, so no anchor gets a suffix for a repeat.
        const auto outline = build_document_outline(c.heading + "\n");
        ASSERT_EQ(outline.size(), 1u);
        EXPECT_EQ(outline[0].title, c.title);
        EXPECT_EQ(outline[0].anchor, c.anchor);
    }
}

TEST(DocumentOutline, CrLfAndFrontMatterOffsetsAreBytesOfTheOriginal)
{
    // The text the chat tools hold: the whole file, front matter and CR LF included.
    const std::string text = "---\r\nid: doc_0123456789ab\r\n# comment: not a heading\r\n---\r\n\r\n"
                             "# 1. \u00DCbersicht\r\nText \u00E4\u00F6\u00FC.\r\n\r\n## 1.1 Details\r\nMore.\r\n"
                             "# 2. Schluss\r\nEnd.";
    // The "# comment" line in the front matter must yield no entry, yet its bytes still count in
    // the offsets of the headings after it.
    const auto outline = build_document_outline(text);
    ASSERT_EQ(outline.size(), 3u);
    EXPECT_EQ(titles(outline), (std::vector<std::string>{"1. \u00DCbersicht", "1.1 Details", "2. Schluss"}));
    // find gives byte positions in the untouched text. An umlaut takes two bytes in UTF-8 and so
    // does each CR LF, so offsets counted in characters, or after turning line ends into LF, would
    // not match.
    EXPECT_EQ(outline[0].start, text.find("# 1."));
    EXPECT_EQ(outline[1].start, text.find("## 1.1"));
    EXPECT_EQ(outline[2].start, text.find("# 2."));
    EXPECT_EQ(section_text(text, outline[0]),
              "# 1. \u00DCbersicht\r\nText \u00E4\u00F6\u00FC.\r\n\r\n## 1.1 Details\r\nMore.\r\n");
    // No line end closes this text; the last section still runs to its final byte.
    EXPECT_EQ(section_text(text, outline[2]), "# 2. Schluss\r\nEnd.");
    EXPECT_EQ(outline[0].doc_number, "1");
    EXPECT_EQ(outline[1].doc_number, "1.1");
    EXPECT_EQ(outline[0].anchor, "1-\u00FCbersicht");
}

TEST(DocumentOutline, ReadDocumentBodyCountsFromTheBody)
{
    testing::TempDir dir;
    const std::string body = "# One\nfirst\n# Two\nsecond\n";
    const auto path = dir.write("notes/doc.md", "---\nid: doc_0123456789ab\n# not a heading\n---\n" + body);
    const auto read = read_document_body(path.string());
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_EQ(*read, body);
    const auto outline = build_document_outline(*read);
    ASSERT_EQ(outline.size(), 2u);
    // Unlike in the test above, the front matter is gone before the outline is built. These
    // offsets fit only the returned body; in the file the same heading lies further on.
    EXPECT_EQ(outline[0].start, 0u);
    EXPECT_EQ(section_text(*read, outline[1]), "# Two\nsecond\n");
}

TEST(DocumentOutline, ReadDocumentBodyFailures)
{
    testing::TempDir dir;
    // The separate message tells a document that has no file from a file that could not be read.
    for (const std::string path : {"virtual://draft-1", "ostrel://doc", "docs://manual/intro.md"}) {
        const auto read = read_document_body(path);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().message(), "This document has no file on disk");
    }
    // The byte E9 opens a three-byte sequence in UTF-8, and the line feed after it cannot continue
    // one, so this file is not valid UTF-8.
    const auto latin1 = dir.write("latin1.md", "# Caf\xE9\n");
    // A missing file, undecodable text and a folder all give the same message.
    for (const std::string& path : {(dir / "missing.md").string(), latin1.string(), dir.path().string()}) {
        const auto read = read_document_body(path);
        ASSERT_FALSE(read) << path;
        EXPECT_EQ(read.error().message(), "Could not read that document");
    }
}

TEST(FindOutlineSection, ByAnchorThenByCleanedTitle)
{
    const std::string text = "# Intro\n# 2. Definitions\n# Intro\n";
    const auto outline = build_document_outline(text);
    ASSERT_EQ(outline.size(), 3u);
    ASSERT_EQ(outline[1].anchor, "2-definitions");
    struct Case {
        std::string reference;
        // Index of the outline entry the reference must resolve to, or nullopt when nothing may
        // match.
        std::optional<std::size_t> entry;
    };
    const Case cases[] = {
        {"#2-definitions", 1},
        {"2-DEFINITIONS", 1},
        {"## 2. Definitions", 1},
        {"2. **Definitions**", 1},
        {"  2. definitions  ", 1},
        {"2.  Definitions", std::nullopt}, // other inner spacing
        {"2 Definitions", std::nullopt},
        {"Intro", 0},                      // the title finds the first of two
        {"intro-1", 2},                    // the suffixed anchor finds the second
        {"#", std::nullopt},
        {"   ", std::nullopt},
        {"", std::nullopt},
        {"Missing", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        const auto found = find_outline_section(outline, c.reference);
        // Asserted before the dereference below: once both agree, *c.entry holds a value whenever
        // found does.
        ASSERT_EQ(found.has_value(), c.entry.has_value());
        if (found) {
            EXPECT_EQ(*found, outline[*c.entry]);
        }
    }
}

TEST(AnchorForSectionPath, ChainsOfOpenHeadings)
{
    const auto outline = build_document_outline("# A\n## B\n### C\n# D\n### E\n");
    struct Case {
        std::string path;
        std::optional<std::string> anchor;
    };
    // A path must name the whole chain from the outermost open heading: "A > C" leaves out B and
    // "B > C" leaves out A, so both fail. D closes A and B, so E is found below D only. Unlike in
    // find_outline_section, upper and lower case differ.
    const Case cases[] = {
        {"A > B > C", "c"},
        {"A > B", "b"},
        {"  A  ", "a"},
        {"A > C", std::nullopt},
        {"a > b", std::nullopt},
        {"B > C", std::nullopt},
        {"D > E", "e"}, // a skipped level is simply absent
        {"A > B > E", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(anchor_for_section_path(outline, c.path), c.anchor) << c.path;
}

TEST(OutlineJson, ThePagesForm)
{
    const auto outline = build_document_outline("# 1. First\n## Sub\n");
    // The keys stand in alphabetical order, so the dumped text can be compared as a whole. The
    // offsets are left out, and a heading without a number has a null doc_number, not a missing
    // key.
    EXPECT_EQ(outline_to_json(outline).dump(),
              R"([{"anchor":"1-first","doc_number":"1","level":1,"title":"1. First"},)"
              R"({"anchor":"sub","doc_number":null,"level":2,"title":"Sub"}])");
}

} // namespace
} // namespace ostrel::documents
