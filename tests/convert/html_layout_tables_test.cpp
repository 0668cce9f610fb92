// Tables that lay a page out, through the import command: a table whose cells hold headings,
// lists, code, quotations or more than one paragraph, or a table of one cell, gives the blocks its
// cells hold, in order; a table of data (office programs' one paragraph a cell included) stays a
// pipe table, also inside a layout table.

#include <gtest/gtest.h>

#include "convert_fixture.hpp"

namespace ostrel::convert::html_layout_tables_test {

struct LayoutCase {
    const char* name;
    std::string html;
    std::string markdown;
};

class HtmlLayoutTablesTest : public testing::ConvertTest {
protected:
    std::string markdown_of(const std::string& html)
    {
        const auto path = home.write("elsewhere/layout-" + std::to_string(m_files++) + ".html", html);
        return ok("convert_for_import", {{"path", path.string()}})["content"];
    }

private:
    int m_files = 0;
};

std::string row(const std::string& cells) { return "<tr>" + cells + "</tr>"; }
std::string cell(const std::string& content) { return "<td>" + content + "</td>"; }
std::string table(const std::string& rows) { return "<table>" + rows + "</table>"; }

// A page of an older site: navigation in the left cell, the page in the right one.
const std::string kSitePage = table(row(cell("<ul><li><a href=\"news.html\">News</a></li><li><a href=\"faq.html\">FAQ</a></li></ul>") +
                                        cell("<h1>News</h1><h2>Release 1.2</h2><p>Faster reading.</p>"
                                             "<ul><li>fixed the parser</li><li>new gauges</li></ul>"
                                             "<h2>Release 1.1</h2><pre>make install</pre>")));

TEST_F(HtmlLayoutTablesTest, TablesThatLayThePageOutGiveTheirBlocks)
{
    const LayoutCase cases[] = {
        {"a table of data", table(row(cell("Station") + cell("Depth")) + row(cell("Lowland") + cell("16"))),
         "| Station | Depth |\n| --- | --- |\n| Lowland | 16 |"},
        {"cells of one paragraph each, as office programs write them",
         table(row(cell("<p>Station</p>") + cell("<p>Depth</p>")) + row(cell("<p>Lowland</p>") + cell("<p>16</p>"))),
         "| Station | Depth |\n| --- | --- |\n| Lowland | 16 |"},
        {"a heading in a cell", table(row(cell("<h3>1. Background</h3>") + cell("")) + row(cell("Q:") + cell("Why?"))),
         "### 1\\. Background\n\nQ:\n\nWhy?"},
        {"a list in a cell", table(row(cell("<b>A:</b>") + cell("<p>Check:</p><ul><li>the funnel</li><li>the outlet</li></ul>"))),
         "**A:**\n\nCheck:\n\n*   the funnel\n*   the outlet"},
        {"code in a cell", table(row(cell("Run:") + cell("<pre class=\"screen\">gauge --calibrate</pre>"))),
         "Run:\n\n```\ngauge --calibrate\n```"},
        {"two paragraphs in a cell", table(row(cell("<p>One.</p><p>Two.</p>") + cell("x"))), "One.\n\nTwo.\n\nx"},
        {"a quotation in a cell", table(row(cell("<blockquote>Said.</blockquote>") + cell("x"))), "> Said.\n\nx"},
        {"a table of one cell", "<p>before</p>" + table(row(cell("Note: <b>read daily</b>"))) + "<p>after</p>",
         "before\n\nNote: **read daily**\n\nafter"},
        {"a caption first, then the cells row by row",
         "<table><caption>Sites</caption>" + row(cell("<h4>North</h4>") + cell("a")) + row(cell("b") + cell("c")) + "</table>",
         "Sites\n\n#### North\n\na\n\nb\n\nc"},
        {"a table of data inside a layout table",
         table(row(cell("<h2>Readings</h2>" + table(row(cell("A") + cell("1")) + row(cell("B") + cell("2")))))),
         "## Readings\n\n| A | 1 |\n| --- | --- |\n| B | 2 |"},
        {"a site laid out in a table", kSitePage,
         "*   [News](news.html)\n*   [FAQ](faq.html)\n\n# News\n\n## Release 1.2\n\nFaster reading.\n\n"
         "*   fixed the parser\n*   new gauges\n\n## Release 1.1\n\n```\nmake install\n```"},
    };
    for (const LayoutCase& one : cases)
        EXPECT_EQ(markdown_of(one.html), one.markdown) << one.name;
}

} // namespace ostrel::convert::html_layout_tables_test
