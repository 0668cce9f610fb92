#pragma once

// The renderer's style: page size and margins, the font sizes of each kind of block, and the
// headings' weight and alignment, read from TOML. Everything the text leaves out keeps the value
// below; colours and spacing are the renderer's own.

#include <array>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace ostrel::pdf {

enum class TextAlign { Left, Center, Right, Justify };

struct HeadingStyle {
    double font_size_pt = 11.0;
    bool bold = true;
    TextAlign align = TextAlign::Left;
};

struct PdfStyle {
    // The page in points (1/72 inch), already turned for the orientation.
    double page_width_pt = 595.276;
    double page_height_pt = 841.89;
    // Margins in millimetres, as the style text gives them.
    double margin_top_mm = 27.0;
    double margin_right_mm = 20.0;
    double margin_bottom_mm = 20.0;
    double margin_left_mm = 20.0;

    double default_font_size_pt = 11.0;
    double paragraph_font_size_pt = 11.0;
    double code_block_font_size_pt = 10.0;
    double table_header_font_size_pt = 10.0;
    double table_cell_font_size_pt = 10.0;
    double caption_font_size_pt = 9.0;
    std::array<HeadingStyle, 6> headings{};

    // The title of the document's metadata; set per export.
    std::string title;
};

// Reads the style text. Fails with the reader's message ("line 3: expected ...") when the text is
// not TOML or a known key has a value of the wrong type or out of range ("page.size: unknown page
// size \"b7\""). Unknown keys and tables are ignored.
Result<PdfStyle> read_pdf_style(std::string_view toml_text);

} // namespace ostrel::pdf
