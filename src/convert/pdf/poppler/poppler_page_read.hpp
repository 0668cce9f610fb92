#pragma once

// What poppler-glib reports for one page, read by whichever thread owns the page's document.

#include <poppler.h>

#include "convert/pdf/pdf_reader.hpp"
#include "poppler_image_rects.hpp"

namespace ostrel::convert {

inline PdfReaderRect from_poppler(const PopplerRectangle& rect) { return {rect.x1, rect.y1, rect.x2, rect.y2}; }

// Fills `out` (its buffers reused) with the page's size, its text with one box per character, its
// font-size runs and the rectangles of its images, read by `images` from the page at `index` of
// the same file. Leaves `out.rotated` alone.
//
// The three text calls share the page's one text analysis: poppler-glib keeps it on the
// PopplerPage from the first call on, so `page` must be the same object for all three.
void read_poppler_page(PopplerPage* page, int index, PopplerImageRects& images, PdfReaderPage& out);

} // namespace ostrel::convert
