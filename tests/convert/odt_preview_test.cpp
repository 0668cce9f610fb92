// The ODT preview through the preview command, on packages the tests write: one small document's
// page byte for byte, the body rules one by one, bounded rows, nested tables, self-closing cells,
// footnotes, and damaged or missing content.

#include <gtest/gtest.h>

#include "convert_fixture.hpp"
#include "odt_fixture.hpp"

namespace ostrel::convert {
namespace {

namespace fs = std::filesystem;
using testing::odt_content_xml;
using testing::write_odt_fixture;

// The fixed start of each preview page, up to and including the body tag. It has to equal the
// converter's output byte for byte, because preview_body checks it as a prefix and cuts it off by
// its length.
const std::string kOdtPreviewHead =
    "<!DOCTYPE html>\n<html>\n<head><meta charset=\"utf-8\">\n<style>\n"
    "  body { font-family: -apple-system, system-ui, sans-serif; padding: 2em; line-height: 1.6;\n"
    "         color: #d4d4d4; background: #1e1e1e; max-width: 800px; margin: 0 auto; }\n"
    "  h1, h2, h3, h4, h5, h6 { margin: 1em 0 0.5em; }\n"
    "  p { margin: 0.5em 0; }\n"
    "  table { border-collapse: collapse; margin: 1em 0; }\n"
    "  td, th { border: 1px solid #555; padding: 0.4em 0.8em; }\n"
    "  ul, ol { margin: 0.5em 0; padding-left: 2em; }\n"
    "</style>\n</head>\n<body>";

class OdtPreviewTest : public testing::ConvertTest {
protected:
    // Empty `content` leaves content.xml out of the package, since write_odt_fixture skips it; the
    // picture is there in either case.
    fs::path preview_file(const std::string& content)
    {
        const auto path = workspace() / ("view-" + std::to_string(m_files++) + ".odt");
        // The 8 is the length of the PNG signature, with one more byte after it. The entry's name
        // is the one that the image in OneSmallDocumentByteForByte links to.
        write_odt_fixture(path, content, {{"Pictures/p.png", std::string("\x89PNG\r\n\x1a\n", 8) + "x"}});
        return path;
    }
    std::string preview_page(const std::string& content)
    {
        return ok("convert_to_html_preview", {{"path", preview_file(content).string()}});
    }
    // The body of the page for `body` (the children of office:text).
    std::string preview_body(const std::string& body)
    {
        // The checks below do not stop the function, so a page of the wrong shape still reaches
        // the size test, which returns it whole. Without that test, substr could throw or the
        // length could wrap around.
        const std::string page = preview_page(odt_content_xml(body));
        EXPECT_TRUE(page.starts_with(kOdtPreviewHead) && page.ends_with("</body>\n</html>")) << page;
        if (page.size() < kOdtPreviewHead.size() + 15)
            return page;
        // 15 is the length of the closing "</body>\n</html>": 7 + 1 + 7.
        return page.substr(kOdtPreviewHead.size(), page.size() - kOdtPreviewHead.size() - 15);
    }

private:
    int m_files = 0;
};

// `attributes` is pasted in after the tag name and so needs a leading space; `text` is pasted in
// as XML.
std::string preview_cell(const std::string& text, const std::string& attributes = "")
{
    return "<table:table-cell" + attributes + "><text:p>" + text + "</text:p></table:table-cell>";
}

TEST_F(OdtPreviewTest, OneSmallDocumentByteForByte)
{
    // The first cell is both spanned and repeated, so it has to come out twice, each time with
    // colspan 2. The tab becomes four no-break spaces, the line break at the paragraph's end
    // leaves nothing, and the linked picture adds no markup beside its text.
    const std::string body =
        "<text:h text:outline-level=\"3\">Tom &amp; Jerry</text:h>"
        "<text:p>a<text:line-break/>b<text:tab/>c \"q\" 'x' &lt;y&gt;<text:line-break/></text:p>"
        "<text:list><text:list-item><text:p>x</text:p></text:list-item><text:list-item><text:p>y</text:p></text:list-item></text:list>"
        "<table:table><table:table-row>" +
        preview_cell("A", " table:number-columns-spanned=\"2\" table:number-columns-repeated=\"2\"") +
        "</table:table-row><table:table-row>" + preview_cell("B") + preview_cell("C") +
        "</table:table-row></table:table>"
        "<text:p><draw:frame><draw:image xlink:href=\"Pictures/p.png\"/></draw:frame>pic</text:p>";
    EXPECT_EQ(preview_page(odt_content_xml(body)),
              kOdtPreviewHead +
                  "<h3>Tom &amp; Jerry</h3>"
                  "<p>a<br>b\u00A0\u00A0\u00A0\u00A0c &quot;q&quot; 'x' &lt;y&gt;</p>"
                  "<ul><li>x</li><li>y</li></ul>"
                  "<table><tr><td colspan=\"2\">A</td><td colspan=\"2\">A</td></tr><tr><td>B</td><td>C</td></tr></table>"
                  "<p>pic</p>"
                  "</body>\n</html>");
    // Pins the length itself, so a change made alike to the converter and to the constant above is
    // still noticed here.
    EXPECT_EQ(kOdtPreviewHead.size(), 494u);
}

TEST_F(OdtPreviewTest, BodyRules)
{
    // A heading without a level is h1 and level 9 is held to h6. Three spaces from text:s show as
    // one, and a paragraph of blanks is dropped. An empty cell keeps its place, while a repeat
    // count of 0 removes the cell but not the row. A note splits its paragraph in three: the text
    // with the citation, the note, and the rest.
    const std::pair<std::string, std::string> cases[] = {
        {"<text:h/><text:h></text:h><text:h text:outline-level=\"9\">T</text:h>", "<h1></h1><h1></h1><h6>T</h6>"},
        {"<text:p>a<text:s text:c=\"3\"/>b</text:p><text:p> </text:p>", "<p>a b</p>"},
        {"<table:table><table:table-row><table:table-cell><text:p>one</text:p><text:p>two</text:p></table:table-cell>"
         "</table:table-row></table:table>",
         "<table><tr><td>one two</td></tr></table>"},
        {"<table:table><table:table-row><table:table-cell/>" + preview_cell("B") + "</table:table-row></table:table><text:p>after</text:p>",
         "<table><tr><td></td><td>B</td></tr></table><p>after</p>"},
        {"<table:table><table:table-row>" + preview_cell("A", " table:number-columns-repeated=\"0\"") +
             "</table:table-row></table:table>",
         "<table><tr></tr></table>"},
        {"<text:p>Body<text:note><text:note-citation>1</text:note-citation><text:note-body><text:p>Note</text:p>"
         "</text:note-body></text:note> more</text:p>",
         "<p>Body1</p><p>Note</p><p>more</p>"},
        {"<text:p>x<draw:frame><draw:object/></draw:frame></text:p>", "<p>x</p>"},
    };
    for (const auto& [body, html] : cases)
        EXPECT_EQ(preview_body(body), html) << body;
}

TEST_F(OdtPreviewTest, ANestedTableIsFlattenedIntoItsCell)
{
    // Inner cells are joined with a space and inner rows with " / ", so this 2 by 2 table reads "a
    // b / c d" after the cell's own text "x". The row that follows shows that the outer table goes
    // on normally after the inner one ends.
    const std::string inner = "<table:table><table:table-row>" + preview_cell("a") + preview_cell("b") +
                              "</table:table-row><table:table-row>" + preview_cell("c") + preview_cell("d") +
                              "</table:table-row></table:table>";
    EXPECT_EQ(preview_body("<table:table><table:table-row>" + preview_cell("A") + "<table:table-cell><text:p>x</text:p>" +
                           inner + "</table:table-cell></table:table-row><table:table-row>" + preview_cell("C") +
                           preview_cell("D") + "</table:table-row></table:table>"),
              "<table><tr><td>A</td><td>x a b / c d</td></tr><tr><td>C</td><td>D</td></tr></table>");
}

TEST_F(OdtPreviewTest, CraftedRowsStopAtAThousandColumns)
{
    // 4294967295 is the largest 32-bit unsigned value, so the count parses and only the column
    // limit bounds the output. The A cells use up all 1000 columns and B gets none.
    const std::string repeated = preview_body("<table:table><table:table-row>" +
                                              preview_cell("A", " table:number-columns-repeated=\"4294967295\"") +
                                              preview_cell("B") + "</table:table-row></table:table>");
    std::size_t cells = 0;
    // Matches only cells without attributes, which suits this row because nothing in it is
    // spanned.
    for (std::size_t at = repeated.find("<td>"); at != std::string::npos; at = repeated.find("<td>", at + 1))
        ++cells;
    EXPECT_EQ(cells, 1000u);
    EXPECT_EQ(repeated.find("B"), std::string::npos);

    // The same limit applies to a span: it is cut to 1000, which fills the row and drops B.
    EXPECT_EQ(preview_body("<table:table><table:table-row>" +
                           preview_cell("A", " table:number-columns-spanned=\"4294967295\"") + preview_cell("B") +
                           "</table:table-row></table:table>"),
              "<table><tr><td colspan=\"1000\">A</td></tr></table>");
    // A takes 999 columns, so B's span of 5 is cut to the 1 that is left, written without a
    // colspan, and C is dropped.
    EXPECT_EQ(preview_body("<table:table><table:table-row>" + preview_cell("A", " table:number-columns-spanned=\"999\"") +
                           preview_cell("B", " table:number-columns-spanned=\"5\"") + preview_cell("C") +
                           "</table:table-row></table:table>"),
              "<table><tr><td colspan=\"999\">A</td><td>B</td></tr></table>")
        << "a span is cut to the columns the row has left";
}

TEST_F(OdtPreviewTest, DamagedAndMissingContent)
{
    const std::string full = odt_content_xml("<text:p>one</text:p><text:h>two</text:h><text:p>three</text:p>");
    // The cut falls just inside the third paragraph, leaving the elements around it unclosed. What
    // was read before the damage is kept, and the page is still closed properly.
    const std::string page = preview_page(full.substr(0, full.find("three")));
    EXPECT_TRUE(page.starts_with(kOdtPreviewHead + "<p>one</p>")) << page;
    EXPECT_TRUE(page.ends_with("</body>\n</html>")) << page;

    // A readable package without content.xml is refused with an error, unlike a damaged
    // content.xml, which still gives a page.
    const auto no_content = workspace() / "empty.odt";
    write_odt_fixture(no_content, "");
    EXPECT_EQ(refused("convert_to_html_preview", {{"path", no_content.string()}}),
              "HTML conversion failed: No content.xml found in ODT");
}

} // namespace
} // namespace ostrel::convert
