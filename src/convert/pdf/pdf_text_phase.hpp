#pragma once

// The characters of one page out of what poppler reports for it.
//
// poppler differs from what the layout was made for in four ways, made good here:
// - it writes its own "\n" (and at times "\r") at every line end; those characters are not in the
//   file and are dropped. Its blanks at word breaks stay, as U+0020: they span the gap between
//   the words, which the layout's spacing rule reads the same way;
// - it does not mark line-end hyphens: a U+002D, U+00AD or U+2010 right after a letter and right
//   before poppler's line end is one;
// - an embedding, override or isolate control (U+202A to U+202E, U+2066 to U+2069) in a word is no
//   text of its own: it is dropped with its box (the layout orders right-to-left runs itself);
// - its rectangles are y down from the top of the page as displayed: they are flipped against the
//   displayed height.

#include <cstdint>
#include <string>
#include <vector>

#include "convert/pdf/pdf_page_text.hpp"
#include "convert/pdf/pdf_reader.hpp"

namespace ostrel::convert {

struct PageRect {
    float left = 0;
    float right = 0;
    float bottom = 0;
    float top = 0;
};

// What the picture phase needs of a page.
struct PdfPageInfo {
    std::vector<PageRect> image_rects;
    std::uint64_t nonspace_chars = 0;
    float width = 0;
    float height = 0;
    bool rotated = false;
};

struct PdfPageChars {
    std::vector<PdfTextChar> chars;
    PdfPageInfo info;
    // Characters that could not be placed: poppler's text, boxes and runs did not line up (they
    // always do in practice), so the page's characters other than white space are left out.
    std::uint64_t unpositioned = 0;

    // What a page is read through, kept for the next page's reading.
    struct Scratch {
        std::vector<float> sizes;
    } scratch;
};

// Fills `out` (its buffers are reused from page to page).
void read_page_chars(const PdfReaderPage& page, PdfPageChars& out);

} // namespace ostrel::convert
