#include "convert/pdf/pdf_columns.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "convert/pdf/pdf_char_classes.hpp"

namespace ostrel::convert {

namespace {

// A run of running text in columns is at least kTextLines lines long; blocks that stand apart
// (two text boxes side by side) at least kBlockLines. A gutter is at least kGutterWidth font
// sizes wide and has text on each side of it on at least kSideLines lines.
constexpr std::size_t kTextLines = 3;
constexpr std::size_t kBlockLines = 2;
constexpr std::size_t kSideLines = 2;
constexpr float kGutterWidth = 0.8f;
// Each column of running text is at least kSideWidth font sizes wide and kSideWords words long on
// its median line, which fills at least kSideFill of its widest.
constexpr float kSideWidth = 8.0f;
constexpr std::size_t kSideWords = 3;
constexpr float kSideFill = 0.6f;
// Each column holds at least a quarter as many lines as the widest (a page of text with a few
// lines set far to its right is one column).
constexpr std::size_t kSideShare = 4;
// A line is wrapped when it ends within kWrapSlack of its column's width from the column's right
// edge (ragged text ends within a word or so of it) and the next line goes on with its sentence.
constexpr float kWrapSlack = 0.25f;
// Lines of two columns whose bottoms lie within kSameHeight font sizes stand at one height, as the
// cells of a table row do.
constexpr float kSameHeight = 0.15f;
// Lines of one block start within kSameStart font sizes of each other.
constexpr float kSameStart = 0.5f;
// A line starting this many font sizes right of the page's leftmost line may begin a right column.
constexpr float kColumnIndent = 8.0f;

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

struct Band {
    float start = 0;
    float end = 0;
};

// The bands of white that run down the whole run of lines, left to right: the stretches between
// the lines' texts that no line's text covers, each at least kGutterWidth font sizes wide.
std::vector<Band> gutters_of_run(const std::vector<ColumnLine>& lines, std::size_t first, std::size_t last, float em)
{
    std::vector<Band> covered;
    for (std::size_t i = first; i <= last; ++i) {
        const ColumnLine& line = lines[i];
        float start = line.start_x;
        for (std::size_t b = 0; b < line.blank_count; ++b) {
            covered.push_back(Band{start, line.blanks[b].start});
            start = line.blanks[b].end;
        }
        covered.push_back(Band{start, line.end_x});
    }
    std::sort(covered.begin(), covered.end(), [](const Band& a, const Band& b) { return a.start < b.start; });
    std::vector<Band> gutters;
    float reach = -INFINITY;
    for (const Band& band : covered) {
        if (reach > -INFINITY && band.start - reach >= kGutterWidth * em)
            gutters.push_back(Band{reach, band.start});
        reach = std::max(reach, band.end);
    }
    return gutters;
}

// A line's words within one column of a run.
struct Part {
    float start = 0;
    float end = 0;
    float bottom = 0;
    std::size_t words = 0;
    char32_t first = 0;
    char32_t last = 0;
};

bool ends_sentence(char32_t c) { return c == U'.' || c == U'!' || c == U'?' || c == U':' || c == U'\u2026'; }

// Whether the line after `part` goes on with its sentence: it begins in lower case (or in a script
// without case, after a line that ended no sentence), or `part` ended in a comma or a hyphen.
bool goes_on(const Part& part, const Part& next)
{
    if (part.last == U',' || part.last == U'-' || part.last == U'\u00AD')
        return true;
    if (pdf_chars::is_lowercase(next.first))
        return true;
    const bool cased = pdf_chars::is_uppercase(next.first) || pdf_chars::is_numeric(next.first);
    return !cased && pdf_chars::is_alphabetic(next.first) && !ends_sentence(part.last) && !ends_sentence(part.first);
}

// One column of a run: the parts of its lines (an empty one where a line has nothing there).
struct Column {
    std::vector<Part> parts;
    std::vector<std::size_t> present; // indices of the parts that hold words
    float left = INFINITY;
    float right = -INFINITY;
};

// Whether the part at present[k] is wrapped onto present[k + 1].
bool wraps(const Column& column, std::size_t k)
{
    const Part& part = column.parts[column.present[k]];
    const Part& next = column.parts[column.present[k + 1]];
    const float width = column.right - column.left;
    return part.end >= column.right - kWrapSlack * width && goes_on(part, next);
}

// Running text: most of its lines wrap onto the next, and its median line is long and full.
bool reads_as_running_text(const Column& column, float em)
{
    if (column.present.size() < kTextLines)
        return false;
    std::size_t wrapped = 0;
    for (std::size_t k = 0; k + 1 < column.present.size(); ++k)
        wrapped += wraps(column, k) ? 1 : 0;
    if (wrapped * 2 <= column.present.size() - 1)
        return false;
    std::vector<float> widths;
    std::vector<float> words;
    for (const std::size_t index : column.present) {
        widths.push_back(column.parts[index].end - column.parts[index].start);
        words.push_back(static_cast<float>(column.parts[index].words));
    }
    const float widest = *std::max_element(widths.begin(), widths.end());
    const float width = median(widths);
    return width >= kSideWidth * em && width >= kSideFill * widest && median(words) >= static_cast<float>(kSideWords);
}

// A block that stands apart: its lines start at one left edge.
bool stands_as_a_block(const Column& column, float em)
{
    if (column.present.size() < kBlockLines)
        return false;
    for (const std::size_t index : column.present)
        if (column.parts[index].start - column.left > kSameStart * em)
            return false;
    return true;
}

// The lines at which a column's paragraphs (or a table's cells) begin: those that do not go on
// from the line before.
std::vector<std::size_t> block_starts(const Column& column)
{
    std::vector<std::size_t> starts;
    for (std::size_t k = 0; k < column.present.size(); ++k)
        if (k == 0 || column.present[k - 1] + 1 != column.present[k] || !wraps(column, k - 1))
            starts.push_back(column.present[k]);
    return starts;
}

// Whether the columns stand side by side as a table's cells do: every line that holds text in two
// of them holds it at one height, or their paragraphs begin on the same lines, more than one each.
bool pair_up_as_rows(const std::vector<Column>& columns, std::size_t line_count, float em, bool blocks)
{
    bool shared_line = false;
    for (std::size_t i = 0; i < line_count; ++i) {
        float bottom = NAN;
        for (const Column& column : columns) {
            const Part& part = column.parts[i];
            if (part.words == 0)
                continue;
            if (std::isnan(bottom)) {
                bottom = part.bottom;
                continue;
            }
            shared_line = true;
            if (std::fabs(part.bottom - bottom) > kSameHeight * em)
                return false;
        }
    }
    if (blocks)
        return shared_line;
    const std::vector<std::size_t> first = block_starts(columns.front());
    if (first.size() < 2)
        return false;
    return std::all_of(columns.begin() + 1, columns.end(),
                       [&](const Column& column) { return block_starts(column) == first; });
}

// Whether the run, split at its gutters, reads as columns: each holds running text, or (a short
// run) each is a block that stands apart; and the columns do not pair up as a table's rows do.
bool reads_as_columns(const std::vector<ColumnLine>& lines, std::size_t first, std::size_t last,
                      const std::vector<float>& gutters, float em)
{
    std::vector<Column> columns(gutters.size() + 1);
    for (Column& column : columns)
        column.parts.resize(last + 1 - first);
    for (std::size_t i = first; i <= last; ++i) {
        const ColumnLine& line = lines[i];
        for (std::size_t w = 0; w < line.word_count; ++w) {
            const ColumnWord& word = line.words[w];
            const auto at = static_cast<std::size_t>(std::upper_bound(gutters.begin(), gutters.end(), word.start) -
                                                     gutters.begin());
            Part& part = columns[at].parts[i - first];
            if (part.words == 0) {
                part.start = word.start;
                part.bottom = word.bottom;
                part.first = word.first;
            }
            part.end = word.end;
            part.bottom = std::min(part.bottom, word.bottom);
            part.last = word.last;
            ++part.words;
        }
    }
    std::size_t most = 0;
    for (Column& column : columns) {
        for (std::size_t k = 0; k < column.parts.size(); ++k) {
            if (column.parts[k].words == 0)
                continue;
            column.present.push_back(k);
            column.left = std::min(column.left, column.parts[k].start);
            column.right = std::max(column.right, column.parts[k].end);
        }
        if (column.present.size() < kSideLines)
            return false;
        most = std::max(most, column.present.size());
    }
    for (const Column& column : columns)
        if (column.present.size() * kSideShare < most)
            return false;
    const bool text = std::all_of(columns.begin(), columns.end(),
                                  [&](const Column& column) { return reads_as_running_text(column, em); });
    if (text)
        return !pair_up_as_rows(columns, last + 1 - first, em, false);
    const bool blocks = std::all_of(columns.begin(), columns.end(),
                                    [&](const Column& column) { return stands_as_a_block(column, em); });
    return blocks && !pair_up_as_rows(columns, last + 1 - first, em, true);
}

// A few lines at the top or the bottom of a run set apart from the rest by a band of white across
// the page (authors' names above the columns, a page number below them) are no part of either
// column: the run without them. A band is more than kApartLines line heights (the median of the
// run's); a part is at most kApartMostLines lines, of a run of at least kApartRunLines.
constexpr float kApartLines = 2.0f;
constexpr std::size_t kApartMostLines = 3;
constexpr std::size_t kApartRunLines = 6;

std::pair<std::size_t, std::size_t> without_parts_set_apart(const std::vector<ColumnLine>& lines, std::size_t first,
                                                            std::size_t last)
{
    if (last + 1 - first < kApartRunLines)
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
    if (lines.size() < kBlockLines)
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

    // Every run of lines that leaves a candidate free and reads as columns at the gutters that run
    // down all of it; the runs that hold the most lines of columns are taken first (a section of
    // three columns before the two that the line under it leaves free as well), and a run that
    // overlaps one taken is left.
    std::vector<ColumnRegion> runs;
    // Candidates in one gutter find the same runs, which read the same at every one of them.
    std::set<std::pair<std::size_t, std::size_t>> tried;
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
            if (end + 1 - first >= kBlockLines && tried.emplace(first, end).second) {
                std::vector<float> gutters;
                for (const Band& band : gutters_of_run(lines, first, end, em))
                    gutters.push_back(0.5f * (band.start + band.end));
                if (!gutters.empty() && reads_as_columns(lines, first, end, gutters, em))
                    runs.push_back(ColumnRegion{first, end, std::move(gutters)});
            }
            i = last + 1;
        }
    }
    const auto held = [](const ColumnRegion& run) { return (run.last + 1 - run.first) * (run.x.size() + 1); };
    std::stable_sort(runs.begin(), runs.end(),
                     [&](const ColumnRegion& a, const ColumnRegion& b) { return held(a) > held(b); });
    for (ColumnRegion& run : runs) {
        const bool overlaps = std::any_of(regions.begin(), regions.end(), [&](const ColumnRegion& taken) {
            return run.first <= taken.last && taken.first <= run.last;
        });
        if (!overlaps)
            regions.push_back(std::move(run));
    }
    std::sort(regions.begin(), regions.end(),
              [](const ColumnRegion& a, const ColumnRegion& b) { return a.first < b.first; });
    return regions;
}

} // namespace ostrel::convert
