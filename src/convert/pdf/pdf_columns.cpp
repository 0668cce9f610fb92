#include "convert/pdf/pdf_columns.hpp"

#include <algorithm>
#include <cmath>

namespace ostrel::convert {

namespace {

// A gutter runs past at least this many consecutive lines, with text on each side of it on at
// least kSideLines of them, and each side's text is at least kSideWidth font sizes wide and
// kSideWords words long on the median line: a column of running text, where the cells of a table
// are mostly narrower and hold a word or two.
constexpr std::size_t kRegionLines = 6;
constexpr std::size_t kSideLines = 3;
constexpr float kSideWidth = 8.0f;
constexpr std::size_t kSideWords = 3;
// Each side holds at least a quarter as many lines as the other (a page of text with a few lines
// set far to its right is one column), and its median line fills at least kSideFill of its widest
// (the lines of a column of running text run to its edge, the cells of a table mostly do not).
constexpr std::size_t kSideShare = 4;
constexpr float kSideFill = 0.6f;
// A line starting this many font sizes right of the page's leftmost line may begin a right column.
constexpr float kColumnIndent = 8.0f;
// A gutter is at least this many font sizes wide.
constexpr float kGutterWidth = 0.8f;

float median(std::vector<float>& values)
{
    if (values.empty())
        return 0.0f;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Whether some character of the line lies across `x`.
bool covers(const ColumnLine& line, float x)
{
    if (!(line.start_x < x && x < line.end_x))
        return false;
    for (std::size_t i = 0; i < line.blank_count; ++i)
        if (line.blanks[i].start <= x && x <= line.blanks[i].end)
            return false;
    return true;
}

// The right edge of the line's text left of `x` (which it does not cover), or its start when none.
float left_side_end(const ColumnLine& line, float x)
{
    if (line.end_x <= x)
        return line.end_x;
    float end = line.start_x;
    for (std::size_t i = 0; i < line.blank_count; ++i)
        if (line.blanks[i].start <= x)
            end = std::max(end, line.blanks[i].start);
    return end;
}

// The left edge of the line's text right of `x`.
float right_side_start(const ColumnLine& line, float x)
{
    if (line.start_x >= x)
        return line.start_x;
    float start = line.end_x;
    for (std::size_t i = line.blank_count; i-- > 0;)
        if (line.blanks[i].end >= x)
            start = std::min(start, line.blanks[i].end);
    return start;
}

// The run of lines from `first` that leave `x` free, if it reads as two columns.
bool two_column_run(const std::vector<ColumnLine>& lines, std::size_t first, std::size_t last, float x, float em)
{
    if (last + 1 - first < kRegionLines)
        return false;
    std::vector<float> left_widths;
    std::vector<float> right_widths;
    std::vector<float> left_words;
    std::vector<float> right_words;
    float gutter_left = -INFINITY;
    float gutter_right = INFINITY;
    for (std::size_t i = first; i <= last; ++i) {
        const ColumnLine& line = lines[i];
        const auto words_left = static_cast<std::size_t>(
            std::lower_bound(line.word_starts, line.word_starts + line.word_count, x) - line.word_starts);
        if (line.start_x < x) {
            const float end = left_side_end(line, x);
            left_widths.push_back(end - line.start_x);
            left_words.push_back(static_cast<float>(words_left));
            gutter_left = std::max(gutter_left, end);
        }
        if (line.end_x > x) {
            const float start = right_side_start(line, x);
            right_widths.push_back(line.end_x - start);
            right_words.push_back(static_cast<float>(line.word_count - words_left));
            gutter_right = std::min(gutter_right, start);
        }
    }
    if (left_widths.size() < kSideLines || right_widths.size() < kSideLines)
        return false;
    if (!(gutter_right - gutter_left >= kGutterWidth * em))
        return false;
    const std::size_t fewer = std::min(left_widths.size(), right_widths.size());
    const std::size_t more = std::max(left_widths.size(), right_widths.size());
    if (fewer * kSideShare < more)
        return false;
    const float widest_left = *std::max_element(left_widths.begin(), left_widths.end());
    const float widest_right = *std::max_element(right_widths.begin(), right_widths.end());
    const float left_width = median(left_widths);
    const float right_width = median(right_widths);
    const auto words = static_cast<float>(kSideWords);
    return left_width >= kSideWidth * em && right_width >= kSideWidth * em && left_width >= kSideFill * widest_left &&
           right_width >= kSideFill * widest_right && median(left_words) >= words && median(right_words) >= words;
}

// A few lines at the top or the bottom of a run set apart from the rest by a band of white across
// the page (authors' names above the columns, a page number below them) are no part of either
// column: the run without them. A band is more than kApartLines line heights (the median of the
// run's); a part is at most kApartMostLines lines.
constexpr float kApartLines = 2.0f;
constexpr std::size_t kApartMostLines = 3;

std::pair<std::size_t, std::size_t> without_parts_set_apart(const std::vector<ColumnLine>& lines, std::size_t first,
                                                            std::size_t last)
{
    if (last + 1 - first < kRegionLines)
        return {first, last};
    std::vector<float> heights;
    for (std::size_t i = first; i <= last; ++i)
        heights.push_back(lines[i].top - lines[i].bottom);
    const float band = kApartLines * median(heights);
    const auto apart = [&](std::size_t upper) { return lines[upper].bottom - lines[upper + 1].top > band; };
    for (std::size_t i = first; i < last && i < first + kApartMostLines; ++i) {
        if (apart(i)) {
            first = i + 1;
            break;
        }
    }
    for (std::size_t i = last; i > first && i + kApartMostLines > last; --i) {
        if (apart(i - 1)) {
            last = i - 1;
            break;
        }
    }
    return {first, last};
}

} // namespace

namespace {

// The median font size of the lines and the leftmost start of any.
std::pair<float, float> em_and_left(const std::vector<ColumnLine>& lines)
{
    std::vector<float> sizes;
    float page_left = INFINITY;
    for (const ColumnLine& line : lines) {
        if (line.font_size > 0.0f)
            sizes.push_back(line.font_size);
        page_left = std::min(page_left, line.start_x);
    }
    return {median(sizes), page_left};
}

} // namespace

bool may_hold_columns(const std::vector<ColumnLine>& lines)
{
    if (lines.size() < kRegionLines)
        return false;
    // A gutter runs through the wide blanks of lines, or just left of lines that start far right
    // of the page's left edge: a page of one column has few of either.
    std::size_t blank_lines = 0;
    for (const ColumnLine& line : lines)
        blank_lines += line.blank_count > 0 ? 1 : 0;
    if (blank_lines >= kSideLines)
        return true;
    const auto [em, page_left] = em_and_left(lines);
    std::size_t indented_lines = 0;
    for (const ColumnLine& line : lines)
        indented_lines += line.start_x - page_left > kColumnIndent * em ? 1 : 0;
    return em > 0.0f && indented_lines >= kSideLines;
}

std::vector<ColumnRegion> find_column_regions(const std::vector<ColumnLine>& lines)
{
    std::vector<ColumnRegion> regions;
    const auto [em, page_left] = em_and_left(lines);
    if (!(em > 0.0f))
        return regions;
    std::vector<float> candidates;
    for (const ColumnLine& line : lines) {
        for (std::size_t i = 0; i < line.blank_count; ++i)
            candidates.push_back(0.5f * (line.blanks[i].start + line.blanks[i].end));
        if (line.start_x - page_left > kColumnIndent * em)
            candidates.push_back(line.start_x - 0.5f * kGutterWidth * em);
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end(),
                                 [](float a, float b) { return std::fabs(a - b) < 0.5f; }),
                     candidates.end());

    // Every run of lines that leaves a candidate free and reads as two columns; the longest runs
    // are taken first, and a run that overlaps one taken is left.
    std::vector<ColumnRegion> runs;
    for (const float x : candidates) {
        std::size_t i = 0;
        while (i < lines.size()) {
            if (covers(lines[i], x)) {
                ++i;
                continue;
            }
            std::size_t last = i;
            while (last + 1 < lines.size() && !covers(lines[last + 1], x))
                ++last;
            const auto [first, end] = without_parts_set_apart(lines, i, last);
            if (two_column_run(lines, first, end, x, em))
                runs.push_back(ColumnRegion{first, end, x});
            i = last + 1;
        }
    }
    std::stable_sort(runs.begin(), runs.end(), [](const ColumnRegion& a, const ColumnRegion& b) {
        return a.last - a.first > b.last - b.first;
    });
    for (const ColumnRegion& run : runs) {
        const bool overlaps = std::any_of(regions.begin(), regions.end(), [&](const ColumnRegion& taken) {
            return run.first <= taken.last && taken.first <= run.last;
        });
        if (!overlaps)
            regions.push_back(run);
    }
    std::sort(regions.begin(), regions.end(),
              [](const ColumnRegion& a, const ColumnRegion& b) { return a.first < b.first; });
    return regions;
}

} // namespace ostrel::convert
