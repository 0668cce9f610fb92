// The PDF page-text layout on characters placed by hand, for the rules a written PDF shows only
// with difficulty: the page's own body size, headings joined and split, pictures between lines,
// two-column tables, the newline collapse, and the same Markdown from lines built page by page.

#include <gtest/gtest.h>

#include "convert/pdf/pdf_converter.hpp"
#include "convert/pdf/pdf_page_lines.hpp"
#include "convert/pdf/pdf_page_markdown.hpp"

namespace ostrel::convert {
namespace {

// Characters 0.6 sizes wide and one size high, the first at x, standing on `bottom`.
void put_text(PdfPageText& page, const std::string& text, float x, float bottom, float size, bool hyphen_at_end = false)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        PdfTextChar c;
        c.ch = static_cast<unsigned char>(text[i]);
        c.left = x + 0.6f * size * static_cast<float>(i);
        c.right = c.left + 0.6f * size;
        c.bottom = bottom;
        c.top = bottom + size;
        c.font_size = size;
        c.is_hyphen = hyphen_at_end && i + 1 == text.size();
        page.chars.push_back(c);
    }
}

std::string markdown_of(std::vector<PdfPageText> pages)
{
    return pdf_pages_to_markdown(std::move(pages));
}

TEST(PdfPageMarkdown, APageWithMuchLargerTextUsesItsOwnBodySize)
{
    // The document's median is 10 (two pages of 10-point text); the third page has 200 characters
    // of 12-point text, so 12 is its body size and its 12-point lines are no headings.
    PdfPageText small_a, small_b, big_page, few_big;
    for (int line = 0; line < 10; ++line) {
        put_text(small_a, std::string(25, 'a'), 0, 700.0f - 12.0f * line, 10);
        put_text(small_b, std::string(25, 'b'), 0, 700.0f - 12.0f * line, 10);
    }
    for (int line = 0; line < 10; ++line)
        put_text(big_page, std::string(20, 'c'), 0, 700.0f - 14.0f * line, 12);
    put_text(few_big, "dddd", 0, 700, 12);
    const std::string markdown = markdown_of({small_a, small_b, big_page, few_big});
    EXPECT_EQ(markdown.find("## c"), std::string::npos) << markdown;
    EXPECT_NE(markdown.find("\n\n" + std::string(20, 'c')), std::string::npos) << markdown;
    EXPECT_NE(markdown.find("### dddd"), std::string::npos) << markdown;
}

TEST(PdfPageMarkdown, HeadingsOfOneSizeJoinUnlessAGapOrAHyphenSaysOtherwise)
{
    PdfPageText page;
    put_text(page, "Long Title", 0, 700, 20);
    put_text(page, "Continued", 0, 678, 20);
    put_text(page, "Hyphen-", 0, 656, 20, true);
    put_text(page, "ated", 0, 634, 20);
    put_text(page, "Apart", 0, 500, 20);
    for (int line = 0; line < 30; ++line)
        put_text(page, "body text line", 0, 450.0f - 12.0f * line, 10);
    const std::string markdown = markdown_of({page});
    EXPECT_EQ(markdown.substr(0, 52), "## Long Title Continued Hyphenated\n\n## Apart\n\nbody t") << markdown;
}

TEST(PdfPageMarkdown, PicturesStandAboveTheFirstLineBelowThem)
{
    PdfPageText page;
    put_text(page, "above", 0, 700, 10);
    put_text(page, "below", 0, 600, 10);
    page.pictures = {PdfPagePicture{"![](assets/b.png)", 650}, PdfPagePicture{"![](assets/top.png)", 800},
                     PdfPagePicture{"![](assets/end.png)", 10}, PdfPagePicture{"![](assets/c.png)", 610}};
    EXPECT_EQ(markdown_of({page}), "![](assets/top.png)\n\nabove\n\n![](assets/b.png)\n\n![](assets/c.png)\n\nbelow\n\n"
                                   "![](assets/end.png)");

    PdfPageText only_pictures;
    only_pictures.pictures = {PdfPagePicture{"<!-- [image omitted] -->", 5}, PdfPagePicture{"![](assets/a.png)", 50}};
    EXPECT_EQ(markdown_of({PdfPageText{}, only_pictures, PdfPageText{}}), "![](assets/a.png)\n\n<!-- [image omitted] -->");
}

TEST(PdfPageMarkdown, LinesWhoseGapsLineUpAreATable)
{
    // Two rows with a gap of two sizes at the same place: too narrow to make a row tabular on its
    // own, but lined up under each other they are a table, and nothing is joined to them.
    const std::string wide(60, 'w');
    const std::string left(25, 'x');
    const std::string right(30, 'y');
    PdfPageText table;
    put_text(table, wide, 0, 700, 10);
    put_text(table, wide, 0, 688, 10);
    put_text(table, left, 0, 676, 10);
    put_text(table, right, 170, 676, 10);
    put_text(table, left, 0, 664, 10);
    put_text(table, right, 170, 664, 10);
    put_text(table, wide, 0, 652, 10);
    const std::string row = left + " " + right;
    // The rows keep their line breaks when the Markdown is read, and stand apart from the text.
    EXPECT_EQ(markdown_of({table}), wide + " " + wide + "\n\n" + row + "  \n" + row + "\n\n" + wide);

    // The same rows with their gaps apart are wrapped text.
    PdfPageText prose;
    put_text(prose, wide, 0, 700, 10);
    put_text(prose, wide, 0, 688, 10);
    put_text(prose, left, 0, 676, 10);
    put_text(prose, right, 170, 676, 10);
    put_text(prose, right, 0, 664, 10);
    put_text(prose, left, 200, 664, 10);
    put_text(prose, wide, 0, 652, 10);
    EXPECT_EQ(markdown_of({prose}), wide + " " + wide + " " + row + " " + right + " " + left + " " + wide);
}

TEST(PdfPageMarkdown, ARunOfLeadersOfWeightFourMakesALineTabular)
{
    // An ellipsis weighs two, the other leaders one; a space between two leaders keeps the run,
    // any other character ends it.
    const struct {
        std::u32string text;
        bool tabular;
    } cases[] = {
        {U"Scope....7", true},          {U"Scope...7", false},
        {U"Scope\u2026\u20267", true},  {U"Scope\u2026.7", false},
        {U"Scope \u00B7 \u00B7 \u00B7 \u00B7 7", true},
        {U"Scope\u2013\u2014\u2013\u2014", true},
        {U"a__b__c--d..", false},      {U"na\u00EFve d\u00E9j\u00E0 vu caf\u00E9.", false},
    };
    for (const auto& [text, tabular] : cases) {
        std::vector<PdfTextChar> chars;
        for (std::size_t i = 0; i < text.size(); ++i) {
            PdfTextChar c;
            c.ch = text[i];
            c.left = 6.0f * static_cast<float>(i);
            c.right = c.left + 6.0f;
            c.bottom = 700;
            c.top = 710;
            c.font_size = 10;
            chars.push_back(c);
        }
        PdfLayoutScratch scratch;
        PdfLineTexts texts;
        const PdfPageLayout layout = lay_out_page(chars, scratch, texts);
        ASSERT_EQ(layout.lines.size(), 1u);
        EXPECT_EQ(layout.lines[0].tabular, tabular) << layout.lines[0].text;
    }
}

TEST(PdfPageMarkdown, OnlyRunsOfMoreThanTwoNewlinesCollapse)
{
    EXPECT_EQ(collapse_newline_runs("a\n\n\n\nb"), "a\n\nb");
    EXPECT_EQ(collapse_newline_runs("a\n\nb\nc"), "a\n\nb\nc");
    EXPECT_EQ(collapse_newline_runs("a\r\n\r\n\r\nb"), "a\r\n\r\n\r\nb");
    EXPECT_EQ(collapse_newline_runs("\n\n\n"), "\n\n");
    // Runs at either end, several runs, and no line feed at all.
    EXPECT_EQ(collapse_newline_runs("\n\n\n\nab\n\n\ncd\n\n\n\n\n"), "\n\nab\n\ncd\n\n");
    EXPECT_EQ(collapse_newline_runs("ab\ncd\n\n\n\ne"), "ab\ncd\n\ne");
    EXPECT_EQ(collapse_newline_runs("abc"), "abc");
    EXPECT_EQ(collapse_newline_runs(""), "");
}

} // namespace
} // namespace ostrel::convert
