#pragma once

// Columns on a PDF page. A page's characters are grouped into lines across the whole page, so the
// lines of columns side by side (a two-column paper, a slide with two text boxes, a section of three
// columns) come out as one line each, read across the columns. Where consecutive lines leave
// vertical bands of white at the same places (gutters) and each column between them holds running
// text, or the columns are blocks that stand apart, those lines form a column region: each column
// is read on its own, top to bottom, the left one first (the right one on a page read from right to
// left). A table's columns are none of these: its cells do not run on from line to line, and its
// rows stand side by side at the same heights. The lines above, below and between such regions
// that cross a gutter (a title, a figure's caption across both columns) stay where they are.

#include <cstddef>
#include <utility>
#include <vector>

namespace ostrel::convert {

// One word of a line: where it starts and ends, the bottom of its characters, and its first and
// last characters.
struct ColumnWord {
    float start = 0;
    float end = 0;
    float bottom = 0;
    char32_t first = 0;
    char32_t last = 0;
};

// What the search needs of one line, top to bottom: its horizontal and vertical extent, its wide
// gaps (the blanks between its characters wider than 0.8 font sizes, left to right), its font size
// and its words (left to right).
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
    const ColumnWord* words = nullptr; // needed by find_column_regions only
    std::size_t word_count = 0;
};

// Lines `first` to `last` (inclusive, indices into the lines) read as columns split at the
// gutters `x` (left to right).
struct ColumnRegion {
    std::size_t first = 0;
    std::size_t last = 0;
    std::vector<float> x;
};

// Whether the page may have columns at all, from the lines' extents and blanks alone: false for
// most pages of one column, which are then left as they are.
bool may_hold_columns(const std::vector<ColumnLine>& lines);

// The column regions of a page, top to bottom and disjoint; none on a page of one column.
std::vector<ColumnRegion> find_column_regions(const std::vector<ColumnLine>& lines);

} // namespace ostrel::convert
