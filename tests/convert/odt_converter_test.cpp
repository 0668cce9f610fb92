// The ODT converter through the import command, on packages the tests write: headings, inline
// elements, lists (nested ones indented), tables with spans, repeats (bounded) and covered cells,
// self-closing cells, nested tables, footnotes and links, pictures staged once, objects, the title, and the content part's
// limit, damage and absence.

#include <chrono>

#include <gtest/gtest.h>

#include "convert/odt/odt_converter.hpp"
#include "convert/office_xml/zip_package.hpp"
#include "convert/staging/import_staging.hpp"
#include "convert_fixture.hpp"
#include "odt_fixture.hpp"
#include "support/log_capture.hpp"
#include "util/content_hash.hpp"

namespace ostrel::convert {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::odt_content_xml;
using testing::write_odt_fixture;
using testing::ZipFixtureEntry;

// The body is raw XML, so literal "&" and "<" in a case have to be written as references.
struct OdtCase {
    const char* name;
    std::string body; // the children of office:text
    std::string markdown;
};

// The explicit length takes the eight signature bytes as they are. What follows is plain text, so
// this is no drawable picture; the tests compare and hash its bytes.
const std::string kOdtPng = std::string("\x89PNG\r\n\x1a\n", 8) + "odt picture";

// Wraps a body in content.xml, packs it and imports it through the command. The file counter
// starts at zero in every test, as GoogleTest builds a new fixture object for each, and
// TitleFromMeta relies on that.
class OdtConverterTest : public testing::ConvertTest {
protected:
    // The extra entries are further parts of the package, such as pictures or meta.xml; leaving
    // them out gives a package with no such parts.
    fs::path odt_file(const std::string& content, std::vector<ZipFixtureEntry> more = {})
    {
        const auto path = workspace() / ("doc-" + std::to_string(m_files++) + ".odt");
        write_odt_fixture(path, content, std::move(more));
        return path;
    }
    json import_odt(const std::string& body, std::vector<ZipFixtureEntry> more = {})
    {
        return ok("convert_for_import", {{"path", odt_file(odt_content_xml(body), std::move(more)).string()}});
    }
    // For tests that look at the text alone; those that check warnings, title or staged files use
    // import_odt and keep the whole preview.
    std::string odt_markdown(const std::string& body) { return import_odt(body)["content"]; }
    void expect_markdown(const std::vector<OdtCase>& cases)
    {
        // The XML body is printed with the name, so a failing row can be reproduced from the
        // output alone.
        for (const auto& item : cases)
            EXPECT_EQ(odt_markdown(item.body), item.markdown) << item.name << ": " << item.body;
    }

private:
    int m_files = 0;
};

// The text goes in unescaped, which lets callers nest spans, notes and frames in it; a literal "<"
// must come as a reference.
std::string paragraph(const std::string& text) { return "<text:p>" + text + "</text:p>"; }
// The attributes are appended straight to the tag name, so a non-empty value must begin with a
// space.
std::string cell(const std::string& text, const std::string& attributes = "")
{
    return "<table:table-cell" + attributes + ">" + paragraph(text) + "</table:table-cell>";
}
// An empty string still writes a cell, holding an empty paragraph, so rows keep their column
// count.
std::string table(const std::vector<std::vector<std::string>>& rows)
{
    std::string xml = "<table:table>";
    for (const auto& row : rows) {
        xml += "<table:table-row>";
        for (const auto& text : row)
            xml += cell(text);
        xml += "</table:table-row>";
    }
    return xml + "</table:table>";
}

TEST_F(OdtConverterTest, HeadingLevels)
{
    // Levels are clamped to what Markdown has: 9 becomes 6, and 0 and -1 become 1. A missing or
    // non-numeric level also gives 1, and a leading plus is accepted. 256 falls back to 1 and not
    // to 6, so it is treated like an unreadable number, not like a large one.
    const std::pair<std::string, std::string> levels[] = {
        {" text:outline-level=\"2\"", "## T"}, {" text:outline-level=\"9\"", "###### T"},
        {" text:outline-level=\"0\"", "# T"},  {" text:outline-level=\"-1\"", "# T"},
        {" text:outline-level=\"x\"", "# T"},  {"", "# T"},
        {" text:outline-level=\"+3\"", "### T"}, {" text:outline-level=\"256\"", "# T"},
    };
    for (const auto& [attribute, markdown] : levels)
        EXPECT_EQ(odt_markdown("<text:h" + attribute + ">T</text:h>"), markdown) << attribute;
    // A heading of white space must vanish with its marks and its separator; otherwise "## " or a
    // blank line would come before "x".
    EXPECT_EQ(odt_markdown("<text:h text:outline-level=\"2\"> </text:h><text:p>x</text:p>"), "x") << "an empty heading";
}

TEST_F(OdtConverterTest, ParagraphsAndInlineElements)
{
    // The source's layout is reduced to what Markdown keeps: a run of five spaces is one space, a
    // tab stays a tab, a line break is a single newline inside the paragraph. "<3" comes out bare
    // because no tag can start with a digit.
    expect_markdown({
        {"two paragraphs", paragraph("A") + paragraph("B"), "A\n\nB"},
        {"an empty paragraph writes nothing", paragraph("A") + "<text:p/>" + paragraph("") + paragraph("B"), "A\n\nB"},
        {"spaces element is one space", paragraph("a<text:s text:c=\"5\"/>b"), "a b"},
        {"tab and line break", paragraph("a<text:tab/>b<text:line-break/>c"), "a\tb\nc"},
        {"references", paragraph("Tom &amp; Jerry &lt;3 &#x41;"), "Tom & Jerry <3 A"},
        {"spans keep their text and links their target",
         paragraph("<text:span text:style-name=\"T1\">bold</text:span> <text:a xlink:href=\"https://x\">link</text:a>"),
         "bold [link](https://x)"},
        {"text outside paragraphs is not written", "loose" + paragraph("kept"), "kept"},
    });
}

TEST_F(OdtConverterTest, FlatLists)
{
    // Holds just the list, so the first case can put a paragraph behind it and show that the list
    // is closed by a blank line; without one, "after" would continue item y.
    const std::string list = "<text:list><text:list-item>" + paragraph("x") + "</text:list-item><text:list-item>" +
                             paragraph("y") + "</text:list-item></text:list>";
    // The nested item is indented by two spaces, the width of "- ", which makes it a child of "a"
    // in Markdown. The self-closing list has no items, and the paragraph after it must not be
    // taken for one.
    expect_markdown({
        {"two items and a blank line", list + paragraph("after"), "- x\n- y\n\nafter"},
        {"a nested list is indented under its item",
         "<text:list><text:list-item>" + paragraph("a") + "<text:list><text:list-item>" + paragraph("b") +
             "</text:list-item></text:list></text:list-item></text:list>",
         "- a\n  - b"},
        {"a self-closing list leaves no list open", "<text:list/>" + paragraph("p"), "p"},
    });
}

TEST_F(OdtConverterTest, TablesWithSpansRepeatsAndSelfClosingCells)
{
    // Text behind a table shows that cell state ends with the table: if a cell were still open,
    // "after" would be gathered into it and be missing below.
    const std::string after = paragraph("after");
    // A span of n gives the text and n - 1 empty cells, and a repeat writes that whole group
    // again: repeat 2 with span 2 yields A, empty, A, empty. A repeat of 0 writes nothing, so B
    // becomes the first column. The first row serves as the header, hence the dashes after it even
    // in one-row tables.
    expect_markdown({
        {"plain", table({{"A", "B"}, {"C", "D"}}) + after, "| A | B |\n| --- | --- |\n| C | D |\n\nafter"},
        {"spanned", "<table:table><table:table-row>" + cell("A", " table:number-columns-spanned=\"3\"") + cell("B") +
                        "</table:table-row></table:table>",
         "| A |  |  | B |\n| --- | --- | --- | --- |"},
        {"repeated and spanned", "<table:table><table:table-row>" +
                                     cell("A", " table:number-columns-repeated=\"2\" table:number-columns-spanned=\"2\"") +
                                     "</table:table-row></table:table>",
         "| A |  | A |  |\n| --- | --- | --- | --- |"},
        {"repeat 0 drops the cell", "<table:table><table:table-row>" + cell("A", " table:number-columns-repeated=\"0\"") +
                                        cell("B") + "</table:table-row></table:table>",
         "| B |\n| --- |"},
        {"two paragraphs in one cell", "<table:table><table:table-row><table:table-cell>" + paragraph("a") +
                                           paragraph("b") + "</table:table-cell></table:table-row></table:table>",
         "| a b |\n| --- |"},
        {"a self-closing cell is an empty cell and gathers nothing after it",
         "<table:table><table:table-row>" + cell("A") + "<table:table-cell/></table:table-row></table:table>" + after,
         "| A |  |\n| --- | --- |\n\nafter"},
        {"a self-closing cell in the middle", "<table:table><table:table-row><table:table-cell/>" + cell("B") +
                                                  "</table:table-row></table:table>",
         "|  | B |\n| --- | --- |"},
    });
}

// A few bytes of attribute can ask for billions of cells, so the converter must stop by count
// before it builds them.
TEST_F(OdtConverterTest, CraftedSpansAndRepeatsStopAtAThousandCells)
{
    // The value is the largest 32-bit unsigned number. In the third case the product of the two
    // does not fit in 32 bits, so a limit checked after a narrow multiplication could be passed by
    // wrapping round.
    const std::pair<const char*, std::string> crafted[] = {
        {"repeat", " table:number-columns-repeated=\"4294967295\""},
        {"span", " table:number-columns-spanned=\"4294967295\""},
        {"both", " table:number-columns-repeated=\"4294967295\" table:number-columns-spanned=\"4294967295\""},
    };
    for (const auto& [name, attributes] : crafted) {
        const auto started = std::chrono::steady_clock::now();
        // B stands behind the oversized cell to show what happens to the rest of the row, and
        // "after" shows that the document goes on.
        const json preview = import_odt("<table:table><table:table-row>" + cell("A", attributes) + cell("B") +
                                        "</table:table-row></table:table>" + paragraph("after"));
        // The bound is generous on purpose: it lets slow machines pass and still catches a loop
        // that really runs billions of times.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << name;
        const std::string markdown = preview["content"];
        const std::string header = markdown.substr(0, markdown.find('\n'));
        std::size_t columns = 0;
        // Counts closing bars. A cell ends in " |", an empty one too, while the bar that opens the
        // line has no space before it, so "| A |  |" counts 2. Searching on from at + 2 skips the
        // bar just counted.
        for (std::size_t at = header.find(" |"); at != std::string::npos; at = header.find(" |", at + 2))
            ++columns;
        EXPECT_EQ(columns, 1000u) << name;
        EXPECT_TRUE(markdown.starts_with("| A |")) << name;
        // No other text here contains a capital B, so searching the whole Markdown is enough.
        EXPECT_EQ(markdown.find("B"), std::string::npos) << name << ": the rest of the row is left out";
        EXPECT_TRUE(markdown.ends_with("\n\nafter")) << name;
        // One warning for the row, although both the excess of A and the cell B were dropped.
        EXPECT_EQ(preview["warnings"], json({"Some table rows had more than 1,000 cells; the extra cells were left out"}))
            << name;
    }
    EXPECT_EQ(import_odt(table({{"A"}}))["warnings"], json::array()) << "an ordinary table has no warning";
}

TEST_F(OdtConverterTest, ANestedTableIsFlattenedIntoItsCell)
{
    // The empty middle row is there to show that it leaves no stray separator in the flattened
    // text.
    const std::string inner = table({{"a", "b"}, {"", ""}, {"c", "d"}});
    const std::string body = "<table:table><table:table-row>" + cell("A") + "<table:table-cell>" + paragraph("x") + inner +
                             "</table:table-cell></table:table-row><table:table-row>" + cell("C") + cell("D") +
                             "</table:table-row></table:table>" + paragraph("after");
    const json preview = import_odt(body);
    // A Markdown cell is one line, so the inner table becomes text: cells joined by a space, rows
    // by " / ". "x", a b and c d give "x a b / c d", and the outer table keeps its two columns and
    // its second row.
    EXPECT_EQ(preview["content"], "| A | x a b / c d |\n| --- | --- |\n| C | D |\n\nafter");
    EXPECT_EQ(preview["warnings"], json({"Nested tables were flattened into the text of their cell"}));
}

// A note or text box holds paragraphs of its own inside an open paragraph. The start of the inner
// one must not discard what the outer one has gathered, and its end must not close the outer one.
TEST_F(OdtConverterTest, TextBeforeAParagraphInsideAParagraphIsKept)
{
    const std::string note = "<text:note text:note-class=\"footnote\"><text:note-citation>1</text:note-citation>"
                             "<text:note-body>" + paragraph("Note text") + "</text:note-body></text:note>";
    // The definitions come after the whole body, also for notes in lists and tables, where a
    // definition in place would break the block. In the heading case " end" must still join the
    // "## " line, so the level has to outlive the note's inner paragraph.
    expect_markdown({
        {"footnote", paragraph("Body" + note + " continues."), "Body[^1] continues.\n\n[^1]: Note text"},
        {"footnote at the end", paragraph("Body" + note), "Body[^1]\n\n[^1]: Note text"},
        {"text box", paragraph("Before<draw:frame><draw:text-box>" + paragraph("Boxed") + "</draw:text-box></draw:frame>"),
         "Before\n\nBoxed"},
        {"footnote in a list item", "<text:list><text:list-item>" + paragraph("item" + note) + "</text:list-item></text:list>",
         "- item[^1]\n\n[^1]: Note text"},
        {"footnote in a cell", "<table:table><table:table-row><table:table-cell>" + paragraph("cell" + note) +
                                   "</table:table-cell></table:table-row></table:table>",
         "| cell[^1] |\n| --- |\n\n[^1]: Note text"},
        {"a heading goes on after its note",
         "<text:h text:outline-level=\"2\">Title" + note + " end</text:h>", "## Title[^1] end\n\n[^1]: Note text"},
    });
}

// The shapes LibreOffice writes: a nested list inside the item it belongs to, cells covered by a
// span as covered-table-cell, notes as text:note with their own number, links as text:a.
TEST_F(OdtConverterTest, NestedListsCoveredCellsNotesAndLinksAsOfficeWritesThem)
{
    // The inner list goes after the paragraph but inside the item, which is what makes it belong
    // to that item.
    const auto item = [](const std::string& text, const std::string& inner = "") {
        return "<text:list-item>" + paragraph(text) + inner + "</text:list-item>";
    };
    const auto list = [](const std::string& items) { return "<text:list>" + items + "</text:list>"; };
    // The citation is the number the source shows. The endnote below is given "i" to prove that
    // this text does not decide the number in the Markdown.
    const auto note = [](const char* citation, const char* text, const char* note_class = "footnote") {
        return std::string("<text:note text:id=\"ftn") + citation + "\" text:note-class=\"" + note_class +
               "\"><text:note-citation>" + citation + "</text:note-citation><text:note-body>" + paragraph(text) +
               "</text:note-body></text:note>";
    };
    const auto row = [](const std::string& cells) { return "<table:table-row>" + cells + "</table:table-row>"; };
    // Stands for a grid position hidden by a neighbour's span; it is self-closing and carries no
    // text.
    const std::string covered = "<table:covered-table-cell/>";
    // Covered cells have two meanings. After a column span they are already paid for: "Both" with
    // span 2 writes two cells, and its covered cell must not add a third. Under a row span nothing
    // has filled the position, so it becomes an empty cell and "10" stays under "Jan". The merged
    // block needs both: the first row skips its covered cell, the second writes two empties before
    // y. Links keep web and mail targets, with the space as %20; a fragment or script target
    // leaves just its text.
    expect_markdown({
        {"an item and the first item of its inner list are two items",
         list(item("Lowland stations", list(item("Riverbank site") + item("Marsh site"))) + item("Upland stations")) +
             paragraph("after"),
         "- Lowland stations\n  - Riverbank site\n  - Marsh site\n- Upland stations\n\nafter"},
        {"three levels, and the outer list goes on after the inner ones end",
         list(item("one", list(item("two", list(item("three"))) + item("two again"))) + item("one again")),
         "- one\n  - two\n    - three\n  - two again\n- one again"},
        {"a list header is an item too",
         list("<text:list-header>" + paragraph("Header") + "</text:list-header>" + item("entry")), "- Header\n- entry"},
        {"footnotes and endnotes numbered in order of reference",
         paragraph("The gauge is a cylinder." + note("1", "It stands upright.") + " It is read daily" +
                   note("i", "At nine.", "endnote") + "."),
         "The gauge is a cylinder.[^1] It is read daily[^2].\n\n[^1]: It stands upright.\n[^2]: At nine."},
        {"a note of two paragraphs is one line",
         paragraph("Text" + std::string("<text:note text:note-class=\"footnote\"><text:note-citation>1</text:note-citation>"
                                        "<text:note-body>") + paragraph("First part.") + paragraph("Second part.") +
                   "</text:note-body></text:note>"),
         "Text[^1]\n\n[^1]: First part. Second part."},
        {"links keep addresses only for the web and mail",
         paragraph("<text:a xlink:href=\"https://example.org/a b\">site</text:a>, "
                   "<text:a xlink:href=\"mailto:x@example.org\">mail</text:a>, "
                   "<text:a xlink:href=\"#Chapter\">chapter</text:a>, <text:a xlink:href=\"javascript:x()\">script</text:a>"),
         "[site](https://example.org/a%20b), [mail](mailto:x@example.org), chapter, script"},
        {"a cell covered by a row span is an empty cell",
         "<table:table>" + row(cell("Station", " table:number-rows-spanned=\"2\"") + cell("Jan") + cell("Feb")) +
             row(covered + cell("10") + cell("12")) + "</table:table>",
         "| Station | Jan | Feb |\n| --- | --- | --- |\n|  | 10 | 12 |"},
        {"the covered cells after a column span are the span's own",
         "<table:table>" + row(cell("Both", " table:number-columns-spanned=\"2\"") + covered + cell("C")) +
             row(cell("a") + cell("b") + cell("c")) + "</table:table>",
         "| Both |  | C |\n| --- | --- | --- |\n| a | b | c |"},
        {"a block merged over two rows and two columns",
         "<table:table>" +
             row(cell("M", " table:number-columns-spanned=\"2\" table:number-rows-spanned=\"2\"") + covered + cell("x")) +
             row("<table:covered-table-cell table:number-columns-repeated=\"2\"/>" + cell("y")) + "</table:table>",
         "| M |  | x |\n| --- | --- | --- |\n|  |  | y |"},
        {"the text of a covered cell is left out",
         "<table:table>" + row(cell("A", " table:number-rows-spanned=\"2\"") + cell("B")) +
             row("<table:covered-table-cell>" + paragraph("hidden") + "</table:covered-table-cell>" + cell("D")) +
             "</table:table>",
         "| A | B |\n| --- | --- |\n|  | D |"},
    });
}

TEST_F(OdtConverterTest, APictureReachedByTwoSpellingsIsStagedOnce)
{
    // The asset is named after the first 12 hex digits of the content's SHA-256, so equal bytes
    // give an equal name wherever they occur.
    const std::string asset = "img-" + sha256_hex(kOdtPng).substr(0, 12) + ".png";
    // "./Pictures/p.png" and "Pictures/p.png" name the same part of the package and have to be
    // resolved to it before staging.
    const json preview = import_odt(paragraph("one<draw:frame><draw:image xlink:href=\"./Pictures/p.png\"/></draw:frame>") +
                                        paragraph("two<draw:frame><draw:image xlink:href=\"Pictures/p.png\"/></draw:frame>"),
                                    {{"Pictures/p.png", kOdtPng}});
    // Both places refer to the one asset, so removing the duplicate must not remove the second
    // picture from the text.
    EXPECT_EQ(preview["content"], "one\n\n![](assets/" + asset + ")\n\ntwo\n\n![](assets/" + asset + ")");
    EXPECT_EQ(preview["warnings"], json::array());
    // Must stop the test on failure: the next line converts the id to a string, which throws for
    // any other JSON type.
    ASSERT_TRUE(preview["import_id"].is_string());
    const fs::path staged = import_staging_dir(data_dir(), std::string(preview["import_id"]));
    std::vector<std::string> names;
    // Lists the whole directory, so a second copy or a leftover temporary file would fail the
    // comparison as well.
    for (const auto& entry : fs::directory_iterator(staged))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{asset});
    EXPECT_EQ(testing::read_text(staged / asset), kOdtPng);
}

TEST_F(OdtConverterTest, PicturesThatCannotBeShownLeaveACommentInTheText)
{
    // 25 x 1024 x 1024 is 26,214,400, so this is one byte over the limit.
    const std::string big(26'214'401, 'x');
    // One picture for each reason to leave it out, plus a good one whose path starts with a slash;
    // that spelling must still find Pictures/p.png. A data address counts as a linked file here.
    const json preview = import_odt(
        paragraph("web <draw:image xlink:href=\"https://example.org/a.png\"/> data <draw:image xlink:href=\"data:image/png;base64,AA\"/>") +
            paragraph("missing <draw:image xlink:href=\"Pictures/none.png\"/>") +
            paragraph("emf <draw:image xlink:href=\"Pictures/p.emf\"/>") + paragraph("big <draw:image xlink:href=\"Pictures/big.png\"/>") +
            "<table:table><table:table-row><table:table-cell>" +
            paragraph("in cell<draw:image xlink:href=\"/Pictures/p.png\"/>") + "</table:table-cell></table:table-row></table:table>",
        {{"Pictures/p.emf", "EMF data"}, {"Pictures/big.png", big}, {"Pictures/p.png", kOdtPng}});
    const std::string asset = "img-" + sha256_hex(kOdtPng).substr(0, 12) + ".png";
    // Each omitted picture leaves its comment at its own place in the sentence. The picture in the
    // cell stays on the row's line, with a space put between it and the text, as a line break
    // would end the table row.
    EXPECT_EQ(preview["content"], "web <!-- [image omitted: linked file] --> data <!-- [image omitted: linked file] -->\n\n"
                                  "missing <!-- [image omitted] -->\n\n"
                                  "emf <!-- [image omitted: EMF] -->\n\n"
                                  "big <!-- [image omitted: too large] -->\n\n"
                                  "| in cell ![](assets/" + asset + ") |\n| --- |");
    // Warnings are summed by reason, in a fixed order that is not the document's: the EMF picture
    // comes fourth in the text but first here, and the web and data pictures share one count of 2.
    EXPECT_EQ(preview["warnings"], json({"1 image in a format Ostrel cannot display (EMF) was left out",
                                         "1 image larger than 25 MB was left out",
                                         "2 images linked from outside the file were not downloaded",
                                         "1 image could not be read from the file and was left out"}));
}

TEST_F(OdtConverterTest, EmbeddedObjectsAreCountedAfterThePictures)
{
    // The first frame has an object alone; the second has an object without an address and a
    // picture that is not in the package. Both kinds leave the same comment in the text.
    const json preview = import_odt(paragraph("a<draw:frame><draw:object xlink:href=\"./Object 1\"/></draw:frame>") +
                                    paragraph("b<draw:frame><draw:object/><draw:image xlink:href=\"Pictures/none.png\"/></draw:frame>"));
    // Two comments after b, one for the object and one for the picture; the warnings are what
    // tells them apart.
    EXPECT_EQ(preview["content"], "a<!-- [image omitted] -->\n\nb<!-- [image omitted] --><!-- [image omitted] -->");
    EXPECT_EQ(preview["warnings"], json({"1 image could not be read from the file and was left out",
                                         "2 embedded objects (charts, formulas) were left out"}));
    // Checks the singular form, and that an object outside a frame is counted too.
    EXPECT_EQ(import_odt(paragraph("<draw:object/>"))["warnings"], json({"1 embedded object (charts, formulas) was left out"}));
}

// As LibreOffice writes a reviewed document: the deletions kept in the tracked-changes record at
// the start of the text, the insertions in place between change marks, and a comment inside the
// paragraph it is about.
const std::string kChangeInfo = "<office:change-info><dc:creator xmlns:dc=\"http://purl.org/dc/elements/1.1/\">Reviewer"
                                "</dc:creator><dc:date xmlns:dc=\"http://purl.org/dc/elements/1.1/\">2024-03-02T09:00:00"
                                "</dc:date></office:change-info>";
// Built from kChangeInfo, which must stay above it: namespace-scope strings in one source file are
// initialised in order of definition. The deleted word sits in an ordinary text:p, so a converter
// that did not skip the record would print "obsidian" at the top of the document.
const std::string kTrackedChanges = "<text:tracked-changes text:track-changes=\"false\">"
                                    "<text:changed-region xml:id=\"ct1\" text:id=\"ct1\"><text:deletion>" + kChangeInfo +
                                    "<text:p>obsidian</text:p></text:deletion></text:changed-region>"
                                    "<text:changed-region xml:id=\"ct2\" text:id=\"ct2\"><text:insertion>" + kChangeInfo +
                                    "</text:insertion></text:changed-region></text:tracked-changes>";

// The comment's author, date and paragraph lie inside the paragraph being read, so the converter
// has to drop the element whole, or "Reviewer" and the comment would run into the sentence.
std::string annotation(const std::string& text)
{
    return "<office:annotation office:name=\"c1\"><dc:creator xmlns:dc=\"http://purl.org/dc/elements/1.1/\">Reviewer"
           "</dc:creator><dc:date xmlns:dc=\"http://purl.org/dc/elements/1.1/\">2024-03-02T09:00:00</dc:date>"
           "<text:p>" + text + "</text:p></office:annotation>";
}

TEST_F(OdtConverterTest, AReviewedDocumentImportsAsItsAcceptedText)
{
    // Deletion mark, insertion marks and comment all fall inside one sentence, so a lost or extra
    // space at any of them shows in the result.
    const std::string tracked = kTrackedChanges +
        paragraph("The rock is <text:change text:change-id=\"ct1\"/>granite<text:change-start text:change-id=\"ct2\"/>"
                  " and basalt<text:change-end text:change-id=\"ct2\"/>, checked before it is filed" +
                  annotation("Is this right?") + "<office:annotation-end office:name=\"c1\"/>.");
    // The warnings are JSON arrays: braces around one string make a one-element array. An
    // expectation of none has to be json::array(), because empty braces would give null, which
    // does not equal an empty array.
    const struct {
        const char* name;
        std::string body;
        std::string markdown;
        json warnings;
    } cases[] = {
        {"a deletion, an insertion and a comment", tracked, "The rock is granite and basalt, checked before it is filed.",
         {"The document contains tracked changes; it was converted as if all changes were accepted",
          "The document has 1 comment; it was not carried over"}},
        {"two comments", paragraph("One" + annotation("a") + " two" + annotation("b")), "One two",
         {"The document has 2 comments; they were not carried over"}},
        {"a record without changes", "<text:tracked-changes/>" + paragraph("Plain"), "Plain", json::array()},
        {"a text box comes after its paragraph's text",
         paragraph("Before <draw:frame text:anchor-type=\"paragraph\"><draw:text-box>" + paragraph("Boxed *one*") +
                   paragraph("Boxed two") + "</draw:text-box></draw:frame>after.") + paragraph("Next"),
         "Before after.\n\nBoxed \\*one\\*\n\nBoxed two\n\nNext", json::array()},
        {"two text boxes keep their order",
         paragraph("Text <draw:frame><draw:text-box>" + paragraph("A") + "</draw:text-box></draw:frame>and" +
                   "<draw:frame><draw:text-box>" + paragraph("B") + "</draw:text-box></draw:frame> more"),
         "Text and more\n\nA\n\nB", json::array()},
    };
    for (const auto& item : cases) {
        const json preview = import_odt(item.body);
        // The box cases pin the order: a paragraph's own text is finished first, so "Before " and
        // "after." join, and the boxed paragraphs follow in source order. Their text is escaped
        // like body text.
        EXPECT_EQ(preview["content"], item.markdown) << item.name;
        // Change marks give one warning however many there are, and an empty tracked-changes
        // record gives none.
        EXPECT_EQ(preview["warnings"], item.warnings) << item.name;
    }
}

TEST_F(OdtConverterTest, APictureInAFootnoteIsKeptInTheNotesText)
{
    const std::string asset = "img-" + sha256_hex(kOdtPng).substr(0, 12) + ".png";
    // The inner text may hold frames, so one helper builds both the note with a good picture and
    // the one with missing content.
    auto note = [](const std::string& inside) {
        return "<text:note text:id=\"ftn1\" text:note-class=\"footnote\"><text:note-citation>1</text:note-citation>"
               "<text:note-body>" + paragraph(inside) + "</text:note-body></text:note>";
    };
    const json kept = import_odt(
        paragraph("Body" + note("See <draw:frame><draw:image xlink:href=\"Pictures/p.png\"/></draw:frame>here")),
        {{"Pictures/p.png", kOdtPng}});
    // The note's text is gathered apart from the body, so the picture must land in the definition
    // and not in the paragraph that refers to it. A space is put before "here", where the source
    // has none.
    EXPECT_EQ(kept["content"], "Body[^1]\n\n[^1]: See ![](assets/" + asset + ") here");
    EXPECT_EQ(kept["warnings"], json::array());
    ASSERT_TRUE(kept["import_id"].is_string());
    // The link alone would not prove that the file was staged, so its bytes are read back.
    EXPECT_EQ(testing::read_text(import_staging_dir(data_dir(), std::string(kept["import_id"])) / asset), kOdtPng);

    const json omitted = import_odt(
        paragraph("Body" + note("Gone <draw:frame><draw:image xlink:href=\"Pictures/none.png\"/></draw:frame>"
                                "<draw:frame><draw:object/></draw:frame>")));
    // In a note the two comments are separated by a space, unlike in body text, where they touch.
    EXPECT_EQ(omitted["content"], "Body[^1]\n\n[^1]: Gone <!-- [image omitted] --> <!-- [image omitted] -->");
    EXPECT_EQ(omitted["warnings"], json({"1 image could not be read from the file and was left out",
                                         "1 embedded object (charts, formulas) was left out"}));
}

TEST_F(OdtConverterTest, TitleFromMeta)
{
    // White space round a title is trimmed, an empty or self-closing title counts as none, and of
    // two titles the last is taken. "doc-" is not a literal title but marks the rows that fall
    // back to the file's stem.
    const std::pair<std::string, std::string> titles[] = {
        {"<dc:title>  My Title \n</dc:title>", "My Title"},
        {"<dc:title></dc:title>", "doc-"},
        {"<dc:title/>", "doc-"},
        {"<dc:title>First</dc:title><dc:title>Last</dc:title>", "Last"},
    };
    for (const auto& [element, title] : titles) {
        const json preview = import_odt(paragraph("x"), {{"meta.xml", testing::odt_meta_xml(element)}});
        // The stem carries a number that differs from row to row, so the fallback rows compare
        // just its prefix.
        if (title == "doc-")
            EXPECT_TRUE(std::string(preview["title"]).starts_with("doc-")) << element << ": " << preview["title"];
        else
            EXPECT_EQ(preview["title"], title) << element;
        EXPECT_EQ(preview["source_format"], "odt");
    }
    // The four rows above used doc-0 to doc-3, so this file is doc-4; adding a row to the table
    // changes the number expected here.
    EXPECT_EQ(import_odt(paragraph("x"))["title"], "doc-" + std::to_string(4)) << "no meta.xml: the file stem";
}

TEST_F(OdtConverterTest, ContentPartLimitDamageAndAbsence)
{
    // Padding in comments, which the walk ignores, so the part is exactly at the limit.
    const std::string head = odt_content_xml(paragraph("kept"));
    std::string exact = head;
    // The opening and closing marks take 4 + 3 = 7 bytes, so one comment is exactly 1 MiB.
    const std::string comment = "<!--" + std::string(1'048'576 - 7, ' ') + "-->";
    // Stops when another full comment would pass the limit, leaving less than 1 MiB to fill.
    while (exact.size() + comment.size() <= kMaxXmlPartBytes)
        exact += comment;
    // Fills the rest to the byte. The subtraction is unsigned and needs at least 7 bytes of room;
    // the small head ensures that, as the room left is 1 MiB less the head's size.
    exact += "<!--" + std::string(kMaxXmlPartBytes - exact.size() - 7, ' ') + "-->";
    // The next two checks mean something just at this exact size, so a miscount has to stop the
    // test.
    ASSERT_EQ(exact.size(), kMaxXmlPartBytes);
    EXPECT_EQ(ok("convert_for_import", {{"path", odt_file(exact).string()}})["content"], "kept");
    // The added space after the root element keeps the XML well formed, so size is the one
    // possible reason for the refusal.
    EXPECT_EQ(refused("convert_for_import", {{"path", odt_file(exact + " ").string()}}),
              "Conversion failed: content.xml is larger than 64 MiB; the file cannot be converted");

    // Declared before the damaged file is imported, so that the parser's message is captured.
    testing::LogCapture log;
    // libxml2 may lose the last piece it buffered before the damage, so the cut lies well after
    // the paragraphs that must come through.
    std::string body;
    for (int index = 0; index < 200; ++index)
        body += paragraph("p" + std::to_string(index));
    const std::string full = odt_content_xml(body);
    // The search text includes "<" to match the paragraph's end. Going back 3 drops ":p>" from the
    // tag before it, so the part ends in "<text", in the middle of a tag.
    const std::string cut = full.substr(0, full.find("p150<") - 3);
    // Damage is not a refusal: the text read before it is returned and the error goes to the log.
    // An over-long part, by contrast, is refused outright.
    const std::string markdown = ok("convert_for_import", {{"path", odt_file(cut).string()}})["content"];
    EXPECT_TRUE(markdown.starts_with("p0\n\np1\n\np2\n\n")) << markdown;
    // The check stops at p101, well short of the cut, for the reason given above.
    EXPECT_NE(markdown.find("\n\np100\n\np101\n\n"), std::string::npos) << markdown;
    EXPECT_EQ(markdown.find("p150"), std::string::npos) << markdown;
    EXPECT_TRUE(log.contains("ostrel_lib::convert::odt: XML parse error in ODT: ")) << "a damaged part is logged";

    // An empty content.xml is reported in the same words as a missing one.
    EXPECT_EQ(refused("convert_for_import", {{"path", odt_file("").string()}}), "Conversion failed: No content.xml found in ODT");
    // The byte E9 is a Latin-1 letter and no valid UTF-8 sequence when "<" follows. The first 55
    // characters end at "(byte", which leaves the position out of the comparison.
    EXPECT_EQ(refused("convert_for_import", {{"path", odt_file(odt_content_xml(paragraph("caf\xE9"))).string()}}).substr(0, 55),
              "Conversion failed: content.xml is not valid UTF-8 (byte");
    // The extension alone selects the converter, so the file gets as far as the zip reader and
    // fails there.
    const auto not_zip = home.write("workspace/not-a-package.odt", "plain text");
    EXPECT_EQ(refused("convert_for_import", {{"path", not_zip.string()}}), "Conversion failed: Not a zip archive");
}

TEST_F(OdtConverterTest, TheCancelFlagStopsTheConversion)
{
    const fs::path path = odt_file(odt_content_xml(paragraph("x")));
    CancelFlag cancel = new_cancel_flag();
    // Set before the call, so the test does not depend on timing.
    cancel->store(true);
    // Calls the converter directly, since the test has to hold the flag that the conversion reads.
    auto result = convert_odt({path, "x", path.string(), cancel});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "Conversion cancelled");
    // The same flag, cleared, lets the same file through, so the refusal above came from the flag
    // and not from the document.
    cancel->store(false);
    auto converted = convert_odt({path, "x", path.string(), cancel});
    ASSERT_TRUE(converted) << converted.error().message();
    EXPECT_EQ(converted->markdown, "x");
}

} // namespace
} // namespace ostrel::convert
