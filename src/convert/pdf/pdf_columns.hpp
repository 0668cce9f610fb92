#pragma once

// Columns on a PDF page. A page's characters are grouped into lines across the whole page, so the
// lines of two columns side by side (a two-column paper, a slide with two text boxes) come out
// as one line each, read across both columns. Where many consecutive lines leave a vertical band
// of white at the same place (a gutter) and each side of it holds a column of text, those lines
// form a column region: each column is read on its own, top to bottom, the left one first (the
// right one on a page read from right to left). The lines above, below and between such regions
// that cross the gutter (a title, a figure's caption across both columns) stay where they are.

#include <cstddef>
#include <utility>
#include <vector>

namespace ostrel::convert {

// What the search needs of one line, top to bottom: its horizontal and vertical extent, its wide gaps (the
// blanks between its characters wider than 0.8 font sizes, left to right), its font size and
// where its words start (left to right).
struct ColumnLine {
    float start_x = 0;
    float end_x = 0;
    float bottom = 0;
    float top = 0;
    float font_size = 0;
    struct Blank {
        float start = 0;
        float end = 0;
    };
    const Blank* blanks = nullptr;
    std::size_t blank_count = 0;
    const float* word_starts = nullptr; // needed by find_column_regions only
    std::size_t word_count = 0;
};

// Lines `first` to `last` (inclusive, indices into the lines) read as two columns split at `x`.
struct ColumnRegion {
    std::size_t first = 0;
    std::size_t last = 0;
    float x = 0;
};

// Whether the page may have columns at all, from the lines' extents and blanks alone: false for
// most pages of one column, which are then left as they are.
bool may_hold_columns(const std::vector<ColumnLine>& lines);

// The column regions of a page, top to bottom and disjoint; none on a page of one column.
std::vector<ColumnRegion> find_column_regions(const std::vector<ColumnLine>& lines);

} // namespace ostrel::convert
