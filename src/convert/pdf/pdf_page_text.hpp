#pragma once

// The positioned text and the pictures of one PDF page, as the PDF reader hands them to the layout
// that turns them into Markdown. Coordinates are page units (points) with y growing upwards.

#include <string>
#include <vector>

namespace ostrel::convert {

struct PdfTextChar {
    char32_t ch = 0; // every white-space character arrives as U+0020
    float left = 0;
    float right = 0;
    float bottom = 0;
    float top = 0;
    float font_size = 0; // 0 or less: unknown
    bool is_hyphen = false; // a hyphen that ends a line
};

struct PdfPagePicture {
    std::string markdown; // the picture's link, or the comment left in its place
    float y = 0;          // its height on the page; larger is higher
};

struct PdfPageText {
    std::vector<PdfTextChar> chars; // in the reader's order
    std::vector<PdfPagePicture> pictures;
};

} // namespace ostrel::convert
