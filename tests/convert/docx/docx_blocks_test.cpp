// The DOCX body walker, one table of document bodies and the Markdown they give (through the
// dispatcher's converter on packages written for each case): text boxes, skipped branches,
// headings against numbering, list spacing, run properties outside runs, notes holding tables,
// and the bound on very large tables.

#include <gtest/gtest.h>

#include "convert/dispatch/dispatch.hpp"
#include "convert/docx/docx_package.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::convert::docx_blocks_test {

using namespace testing::docx;

// The style brings its own numbering, numId 1, which is the bullet list below. The heading case
// expects \"### Title\", so the list marker must not appear on it.
const std::string kHeadingStyles = styles(
    "<w:style w:type=\"paragraph\" w:styleId=\"Heading3\"><w:name w:val=\"heading 3\"/>"
    "<w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr></w:pPr></w:style>");
// The ids cross over: numId 1 leads to abstract 0, the bullets, and numId 2 to abstract 1, the
// decimals. So numbered(1, 0) in the cases gives \"- a\" and numbered(2, 0) gives \"1.\".
const std::string kListNumbering = numbering(
    "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"-\"/></w:lvl>"
    "</w:abstractNum><w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/>"
    "<w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum>"
    "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num><w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>");

// Whole paragraphs nested inside a run, so the box sits within the paragraph that holds it and the
// walker meets paragraphs inside a paragraph.
std::string text_box(const std::string& paragraphs)
{
    return "<w:r><w:pict><v:shape><v:textbox><w:txbxContent>" + paragraphs + "</w:txbxContent></v:textbox></v:shape></w:pict></w:r>";
}

struct BlocksCase {
    const char* name;
    std::string body;
    std::string markdown;
    // Empty unless a case sets it, and it is compared too, so a case that lists no warnings also
    // fails on an unexpected one.
    std::vector<std::string> warnings = {};
};

std::vector<BlocksCase> blocks_cases()
{
    // In the first case the box's two lines join the holder with Markdown hard breaks, two blanks
    // and a newline, and the text after the box continues on the last line: \"second after\". In
    // the numbered case the empty paragraph still uses up number 1, so x becomes 2. In the link
    // case the blank between the links stays and the two blanks inside the web link vanish, which
    // leaves one blank in \"inside end\".
    return {
        {"text box lines join the holding paragraph",
         paragraph(run("Holder") + text_box(paragraph(run("boxed", "<w:b/>")) + paragraph(run("second"))) + run(" after")),
         "Holder  \n**boxed**  \nsecond after"},
        {"the fallback branch is skipped",
         paragraph(run("A") + "<mc:AlternateContent xmlns:mc=\"urn:mc\"><mc:Choice Requires=\"wps\">" + run("chosen") +
                   "</mc:Choice><mc:Fallback>" + run("fallback") + "</mc:Fallback></mc:AlternateContent>"),
         "Achosen"},
        {"a heading style wins over its numbering", paragraph(run("Title"), styled("Heading3")), "### Title"},
        {"an empty numbered paragraph shows its marker", paragraph("", numbered(2, 0)) + paragraph(run("x"), numbered(2, 0)),
         "1.\n2. x"},
        {"a list then a paragraph, two lists in a row",
         paragraph(run("a"), numbered(1, 0)) + paragraph(run("b"), numbered(1, 0)) + paragraph(run("after")) +
             paragraph(run("c"), numbered(1, 0)),
         "- a\n- b\n\nafter\n\n- c"},
        {"run properties of a paragraph do not format its text",
         paragraph(run("plain"), "<w:rPr><w:b/></w:rPr>") + paragraph("<w:r><w:rPr><w:b/></w:rPr><w:t>bold</w:t></w:r>"),
         "plain\n\n**bold**"},
        {"field instructions give no text, field results do",
         paragraph("<w:r><w:instrText> PAGE </w:instrText></w:r><w:fldSimple w:instr=\"X\">" + run("7") + "</w:fldSimple>"),
         "7"},
        {"an internal link stays text and a link of blanks disappears",
         paragraph("<w:hyperlink w:anchor=\"x\">" + run("inside") + "</w:hyperlink>" + run(" ") +
                   "<w:hyperlink r:id=\"rIdWeb\">" + run("  ") + "</w:hyperlink>" + run("end")),
         "inside end"},
        {"text outside any paragraph is dropped", "<w:r><w:t>loose</w:t></w:r>" + paragraph(run("kept")), "kept"},
    };
}

TEST(DocxBlocks, BodiesToMarkdown)
{
    testing::TempDir dir;
    int case_idx = 0;
    for (const auto& one : blocks_cases()) {
        const auto path = dir / ("case-" + std::to_string(case_idx++) + ".docx");
        // Styles, numbering and the rIdWeb link target are the same for each package, so the body
        // alone decides the result.
        testing::write_zip_fixture(path, {{"word/document.xml", document(one.body)},
                                          {"word/styles.xml", kHeadingStyles},
                                          {"word/numbering.xml", kListNumbering},
                                          {"word/_rels/document.xml.rels", relationships({{"rIdWeb", "https://example.org", true}})}});
        const auto result = convert_file_to_markdown(path, new_cancel_flag());
        // ASSERT ends the whole test, because the lines below need a result; a mere mismatch is
        // recorded and the remaining cases still run.
        ASSERT_TRUE(result) << one.name << ": " << result.error().message();
        EXPECT_EQ(result->markdown, one.markdown) << one.name;
        EXPECT_EQ(result->warnings, one.warnings) << one.name;
    }
}

TEST(DocxBlocks, NotesHoldTablesAndBreaks)
{
    testing::TempDir dir;
    // Three rows, the middle one with an empty cell, and then a paragraph. Expected on one line:
    // cells joined by a blank, rows by \" / \", the empty row left out, and the paragraph after a
    // blank, which gives \"a b / c tail\".
    const std::string footnotes = "<w:footnotes" + kNamespaces + "><w:footnote w:id=\"1\">" +
                                  table(row(cell(paragraph(run("a"))) + cell(paragraph(run("b")))) + row(cell(paragraph(""))) +
                                  row(cell(paragraph(run("c"))))) +
                                  paragraph(run("tail")) + "</w:footnote></w:footnotes>";
    const auto path = dir / "notes.docx";
    // The reference and the note share id 1, which is also the label in [^1].
    testing::write_zip_fixture(path, {{"word/document.xml", document(paragraph(run("x") + "<w:r><w:footnoteReference w:id=\"1\"/></w:r>"))},
                                      {"word/footnotes.xml", footnotes}});
    const auto result = convert_file_to_markdown(path, new_cancel_flag());
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(result->markdown, "x[^1]\n\n[^1]: a b / c tail");
}

TEST(DocxBlocks, AVeryLargeTableKeepsItsFirstRows)
{
    testing::TempDir dir;
    // One cell spanning 1,000 columns makes the whole table that wide, so the limit of 2,000,000
    // cells is met after 2,000 rows.
    std::string rows = row(cell(paragraph(run("wide")), "<w:gridSpan w:val=\"1000\"/>"));
    // The wide row counts as the first, so r0 to r1998 are the other 1,999 rows that fit; r1999 is
    // the first left out, and 2,100 rows go safely past the bound.
    for (int idx = 0; idx < 2100; ++idx)
        rows += row(cell(paragraph(run("r" + std::to_string(idx)))));
    const auto path = dir / "large.docx";
    testing::write_zip_fixture(path, {{"word/document.xml", document(table(rows) + paragraph(run("after")))}});
    const auto result = convert_file_to_markdown(path, new_cancel_flag());
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_NE(result->markdown.find("| r1998 |"), std::string::npos);
    EXPECT_EQ(result->markdown.find("| r1999 |"), std::string::npos) << "2,000 rows of 1,000 columns fill the table";
    // Cutting the table short must not lose what follows it in the document.
    EXPECT_TRUE(result->markdown.ends_with("\n\nafter"));
    EXPECT_EQ(result->warnings, std::vector<std::string>{"Some tables had more than 2,000,000 cells; the extra rows were left out"});
}

} // namespace ostrel::convert::docx_blocks_test
