/*
 * Checks how style text in TOML becomes the page, margin, font and heading values the renderer
 * works with. `read_pdf_style` returns either a style or an error, and the tests look at both
 * sides: the values of the bundled style, a table of texts that must read or be refused with an
 * exact message, and the line number given for broken TOML. Messages name the offending key by its
 * dotted path. The tests share no state.
 */
#include <gtest/gtest.h>

#include "bundled/export_style.hpp"
#include "export/pdf_renderer/pdf_style.hpp"

namespace ostrel {
namespace {

TEST(PdfStyle, TheBuiltInStyleReads)
{
    const std::string text(bundled::export_style_toml());
    ASSERT_FALSE(text.empty());
    const auto style = pdf::read_pdf_style(text);
    ASSERT_TRUE(style) << style.error().message();
    // A4 in points: 210 mm x 72 / 25.4 is 595.28. Computed sizes are compared with a tolerance,
    // while values taken straight from the text are compared exactly.
    EXPECT_NEAR(style->page_width_pt, 595.28, 0.01);
    EXPECT_NEAR(style->page_height_pt, 841.89, 0.01);
    EXPECT_EQ(style->margin_top_mm, 27.0);
    EXPECT_EQ(style->margin_left_mm, 20.0);
    EXPECT_EQ(style->paragraph_font_size_pt, 11.0);
    EXPECT_EQ(style->code_block_font_size_pt, 10.0);
    EXPECT_EQ(style->table_header_font_size_pt, 10.0);
    EXPECT_EQ(style->caption_font_size_pt, 9.0);
    // Index 0 is h1. From the fourth level on, headings have the paragraph's size and stand out by
    // their weight alone.
    const double sizes[6] = {16, 14, 12, 11, 11, 11};
    for (int level = 0; level < 6; ++level) {
        EXPECT_EQ(style->headings[level].font_size_pt, sizes[level]);
        EXPECT_TRUE(style->headings[level].bold);
        EXPECT_EQ(style->headings[level].align, pdf::TextAlign::Left);
    }
}

TEST(PdfStyle, ValuesAndRefusals)
{
    struct Case {
        const char* text;
        const char* error; // null: reads
    };
    // Unknown tables and keys are ignored, but a known key with a wrong type or value is refused.
    // The margins are also judged together: 120 and 120 mm are more than A4 is wide.
    const Case cases[] = {
        {"", nullptr},
        {"[page]\nsize = \"letter\"\norientation = \"landscape\"\n", nullptr},
        {"[page]\nmargins = { top = 10, left = 5 }\n", nullptr},
        {"[headings.h2]\ntext_align = \"center\"\nfont_weight = \"normal\"\n", nullptr},
        {"[unknown]\nkey = 1\n[paragraph]\nother = \"x\"\n", nullptr},
        {"[page]\nsize = \"b7\"\n", "page.size: unknown page size \"b7\""},
        {"[page]\norientation = \"sideways\"\n", "page.orientation: expected \"portrait\" or \"landscape\", not \"sideways\""},
        {"[page]\nmargins = 3\n", "page.margins: expected a table"},
        {"[page]\nmargins = { top = \"wide\" }\n", "page.margins.top: expected a number"},
        {"[page]\nmargins = { left = 120.0, right = 120.0 }\n", "page.margins: the margins leave less than half of the page"},
        {"[paragraph]\nfont_size_pt = -1.0\n", "paragraph.font_size_pt: expected a positive number of at most 1000"},
        {"[code_block]\nfont_size_pt = \"10\"\n", "code_block.font_size_pt: expected a number"},
        {"[headings.h1]\nfont_weight = \"heavy\"\n", "headings.h1.font_weight: expected \"bold\" or \"normal\", not \"heavy\""},
        {"[headings.h3]\ntext_align = 3\n", "headings.h3.text_align: expected a text"},
    };
    for (const auto& c : cases) {
        const auto style = pdf::read_pdf_style(c.text);
        // The error is only looked at once the style is known to have failed; a text that reads
        // although it should not is reported in the middle branch.
        if (c.error == nullptr)
            EXPECT_TRUE(style) << c.text << ": " << style.error().message();
        else if (style)
            ADD_FAILURE() << c.text << " was read";
        else
            EXPECT_EQ(style.error().message(), c.error) << c.text;
    }
    const auto landscape = pdf::read_pdf_style("[page]\nsize = \"letter\"\norientation = \"landscape\"\n");
    ASSERT_TRUE(landscape);
    // Letter is 8.5 x 11 inches. Landscape swaps the sides, so the width is 11 x 72 = 792 points
    // and the height 612.
    EXPECT_NEAR(landscape->page_width_pt, 792.0, 0.01);
    EXPECT_NEAR(landscape->page_height_pt, 612.0, 0.01);
    const auto centred = pdf::read_pdf_style("[headings.h2]\ntext_align = \"center\"\nfont_weight = \"normal\"\n");
    ASSERT_TRUE(centred);
    // `headings` counts from 0, so h2 is at index 1.
    EXPECT_EQ(centred->headings[1].align, pdf::TextAlign::Center);
    EXPECT_FALSE(centred->headings[1].bold);
}

TEST(PdfStyle, TextThatIsNotTomlNamesItsLine)
{
    const auto style = pdf::read_pdf_style("[page]\nsize = \"a4\"\nbroken =\n");
    ASSERT_FALSE(style);
    // The value is missing on the third line. Only the prefix is compared, so the parser's own
    // wording may change.
    EXPECT_EQ(style.error().message().rfind("line 3: ", 0), 0u) << style.error().message();
}

} // namespace
} // namespace ostrel
