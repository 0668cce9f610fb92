#include "convert/pdf/pdf_page_lines.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "convert/pdf/pdf_bidi.hpp"
#include "convert/pdf/pdf_char_classes.hpp"
#include "convert/pdf/pdf_columns.hpp"
#include "util/utf8.hpp"

namespace ostrel::convert {

struct Gap {
    float start;
    float end;
};

struct GroupedLine {
    float bottom = 0;
    float top = 0;
    std::vector<std::size_t> members; // indices into the page's characters
    bool left_to_right = true; // each member starts no further left than the one before it
};

namespace {

// Hebrew, Arabic and the other right-to-left scripts start at U+0590.
bool may_be_right_to_left(char32_t c) { return c >= 0x0590; }

// A character joins the first line it overlaps vertically by more than half the larger height.
// Characters of one line mostly have the same box: a character whose box is the previous one's
// joins the line that one went to (lines made before it did not take that box then and have not
// changed since; the line it went to now covers the box and still takes it).
//
// The lines are put in the first `count` entries of `all_lines`; the rest are kept for their buffers.
// Each line notes whether its members arrived from left to right, so that only the others are
// sorted. Returns whether any character may be written from right to left.
bool group_into_lines(const std::vector<PdfTextChar>& chars, std::vector<GroupedLine>& all_lines, std::size_t& count)
{
    count = 0;
    const auto start_line = [&](const PdfTextChar& c, std::size_t index) {
        if (count == all_lines.size())
            all_lines.emplace_back();
        GroupedLine& line = all_lines[count++];
        line.bottom = c.bottom;
        line.top = c.top;
        line.members.clear();
        line.members.push_back(index);
        line.left_to_right = true;
    };
    bool right_to_left = false;
    const PdfTextChar* previous = nullptr;
    std::size_t previous_line = 0;
    // The characters' bounds are taken once: the lines' buffers grow on the way, in calls the
    // compiler cannot see into, after each of which it would read them again.
    const PdfTextChar* const page_chars = chars.data();
    const std::size_t char_count = chars.size();
    for (std::size_t index = 0; index < char_count; ++index) {
        const PdfTextChar& c = page_chars[index];
        right_to_left |= may_be_right_to_left(c.ch);
        if (previous != nullptr && previous->bottom == c.bottom && previous->top == c.top && c.top - c.bottom > 0.0f) {
            // The previous character is that line's last member.
            GroupedLine& line = all_lines[previous_line];
            line.left_to_right = line.left_to_right && !(c.left < previous->left);
            line.members.push_back(index);
            previous = &c;
            continue;
        }
        bool placed = false;
        for (std::size_t at = 0; at < count; ++at) {
            GroupedLine& line = all_lines[at];
            const float h = std::max(c.top - c.bottom, line.top - line.bottom);
            if (!(h > 0.0f))
                continue;
            const float overlap = std::min(c.top, line.top) - std::max(c.bottom, line.bottom);
            if (overlap / h > 0.5f) {
                line.bottom = std::min(line.bottom, c.bottom);
                line.top = std::max(line.top, c.top);
                line.left_to_right = line.left_to_right && !(c.left < page_chars[line.members.back()].left);
                line.members.push_back(index);
                previous_line = at;
                placed = true;
                break;
            }
        }
        if (!placed) {
            start_line(c, index);
            previous_line = count - 1;
        }
        previous = &c;
    }
    return right_to_left;
}

bool is_leader(char32_t c, int& weight)
{
    switch (c) {
    case U'.': case U'-': case U'_': case U'\u00B7': case U'\u2013': case U'\u2014': weight = 1; return true;
    case U'\u2026': weight = 2; return true;
    default: return false;
    }
}

// At least as much as the leaders of `text` weigh together: a full stop, hyphen or low line counts
// its byte, and every leader beyond ASCII counts its first byte, 0xC2 (the middle dot) or 0xE2
// (the dashes and the ellipsis) as one and two. Most lines fall short of a run's weight by this
// count, which reads the bytes through a table without decoding them.
int leader_weight_bound(std::string_view text)
{
    static constexpr auto kWeights = [] {
        std::array<std::uint8_t, 256> weights{};
        weights['.'] = weights['-'] = weights['_'] = 1;
        weights[0xC2] = 1;
        weights[0xE2] = 2;
        return weights;
    }();
    int bound = 0;
    for (const char ch : text)
        bound += kWeights[static_cast<unsigned char>(ch)];
    return bound;
}

bool has_leader_run(std::string_view text)
{
    if (leader_weight_bound(text) < 4)
        return false;
    // Read straight from the UTF-8, one code point ahead.
    const auto decode = [&](std::size_t at) {
        const auto decoded = utf8::decode_at(text, at);
        return std::pair{decoded.valid ? decoded.code_point : U'\uFFFD', decoded.length};
    };
    int count = 0;
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        const auto [c, length] = byte < 0x80 ? std::pair{char32_t{byte}, std::size_t{1}} : decode(at);
        const std::size_t next = at + length;
        int weight = 0;
        if (is_leader(c, weight)) {
            count += weight;
        } else if (c == U' ' && next < text.size() && is_leader(decode(next).first, weight)) {
            // the space itself adds nothing
        } else {
            count = 0;
        }
        if (count >= 4)
            return true;
        at = next;
    }
    return false;
}

// `right_to_left_page`: whether any character of the page may be written right to left; on a page
// with none, no line is looked at for reordering. The line's gaps wider than 0.8 font sizes are
// put in `gaps`; the positive sizes of its characters other than U+0020 are added to `page_sizes`.
std::optional<TextLine> build_line(const std::vector<PdfTextChar>& chars, const std::vector<std::size_t>& members,
                                   bool right_to_left_page, PdfLayoutScratch& scratch, PdfLineTexts& texts,
                                   std::vector<Gap>& gaps, FontSizeTally& page_sizes)
{
    gaps.clear();
    std::vector<float>& sizes = scratch.sizes;
    sizes.clear();
    // The text is written through a pointer into a buffer that holds any line of these characters
    // (a space and four bytes each), and what is measured stays in locals until the end: to the
    // compiler a byte written through a char pointer may be any object, and it would store and
    // read again every measure kept in memory around each byte.
    std::string& text = scratch.text;
    text.resize(members.size() * 5);
    char* const text_start = text.data();
    char* out = text_start;
    float bottom = chars[members.front()].bottom;
    float top = chars[members.front()].top;
    float start_x = 0.0f;
    float end_x = 0.0f;
    float first_word_width = 0.0f;
    float second_word_x = 0.0f;
    bool ends_with_hyphen = false;
    bool tabular = false;
    // The line's sizes are gathered only once they differ: most lines are set in one size, which is
    // then their median without ordering anything.
    float first_size = 0.0f;
    std::size_t size_count = 0;
    bool mixed_sizes = false;
    // The page's sizes are tallied a run of one size at a time: a line's characters mostly share theirs.
    float run_size = 0.0f;
    std::uint64_t run_length = 0;
    const PdfTextChar* previous = nullptr;
    bool spaces_between = false;
    bool space_inserted = false;
    for (const std::size_t index : members) {
        const PdfTextChar& c = chars[index];
        bottom = std::min(bottom, c.bottom);
        top = std::max(top, c.top);
        const bool sized = c.font_size > 0.0f;
        if (sized) {
            if (size_count == 0) {
                first_size = c.font_size;
            } else if (!mixed_sizes && c.font_size != first_size) {
                mixed_sizes = true;
                sizes.assign(size_count, first_size);
            }
            if (mixed_sizes)
                sizes.push_back(c.font_size);
            ++size_count;
        }
        if (c.ch == U' ') {
            spaces_between = previous != nullptr;
            continue;
        }
        if (sized) {
            if (c.font_size != run_size && run_length != 0) {
                page_sizes.add(run_size, run_length);
                run_length = 0;
            }
            run_size = c.font_size;
            ++run_length;
        }
        if (previous == nullptr) {
            start_x = c.left;
        } else {
            float s = std::max(c.font_size, previous->font_size);
            if (!(s > 0.0f))
                s = std::max(c.top - c.bottom, previous->top - previous->bottom);
            const float d = c.left - previous->right;
            const bool space = spaces_between || (s > 0.0f && d > 0.15f * s);
            if (!space_inserted && space) {
                first_word_width = previous->right - start_x;
                second_word_x = c.left;
                space_inserted = true;
            }
            *out = ' ';
            out += space ? 1 : 0;
            tabular = tabular || (s > 0.0f && d > 2.5f * s);
            if (s > 0.0f && d > 0.8f * s)
                gaps.push_back(Gap{previous->right, c.left});
        }
        if (c.ch < 0x80)
            *out++ = static_cast<char>(c.ch);
        else
            out = utf8::write(c.ch, out);
        end_x = c.right;
        ends_with_hyphen = c.is_hyphen;
        previous = &c;
        spaces_between = false;
    }
    if (run_length != 0)
        page_sizes.add(run_size, run_length);
    text.resize(static_cast<std::size_t>(out - text_start));
    if (text.empty())
        return std::nullopt;
    TextLine line;
    // Right-to-left runs were put together in the order they stand on the page.
    line.text = texts.keep(right_to_left_page ? std::string_view(reading_order_of_line(text)) : std::string_view(text));
    line.font_size = mixed_sizes ? median_of(sizes) : first_size; // 0 when none has a size
    line.bottom = bottom;
    line.top = top;
    line.start_x = start_x;
    line.end_x = end_x;
    line.first_word_width = space_inserted ? first_word_width : end_x - start_x;
    line.second_word_x = space_inserted ? second_word_x : end_x;
    line.ends_with_hyphen = ends_with_hyphen;
    line.tabular = tabular || has_leader_run(line.text);
    return line;
}

bool gaps_overlap(const std::vector<Gap>& first, const std::vector<Gap>& second)
{
    for (const Gap& a : first)
        for (const Gap& b : second)
            if (a.start < b.end && a.end > b.start)
                return true;
    return false;
}

// Whether the characters read mostly from right to left (more of them right-to-left letters than
// left-to-right ones).
bool reads_right_to_left(const std::vector<PdfTextChar>& chars)
{
    long balance = 0;
    for (const PdfTextChar& c : chars)
        balance += letter_direction(c.ch);
    return balance < 0;
}

// Reads the page's column regions (pdf_columns.hpp) column by column: each line of a region is
// built again as one line per side of its gutter, and the region's lines are put in order, the
// left column's (the right one's on a page read from right to left) before the other's.
// `groups[i]` is the group line i of `layout` was built from; the lines' gaps in `scratch.gaps`
// are kept in step. A page without columns is left as it is.
void read_columns(const std::vector<PdfTextChar>& chars, const std::vector<GroupedLine*>& groups,
                  bool right_to_left_page, PdfLayoutScratch& scratch, PdfLineTexts& texts, PdfPageLayout& layout)
{
    std::vector<ColumnLine::Blank> blanks;
    std::vector<std::size_t> blank_starts;
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        blank_starts.push_back(blanks.size());
        for (const Gap& gap : scratch.gaps[i])
            blanks.push_back(ColumnLine::Blank{gap.start, gap.end});
    }
    std::vector<ColumnLine> column_lines(layout.lines.size());
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        const TextLine& line = layout.lines[i];
        const std::size_t end = i + 1 < layout.lines.size() ? blank_starts[i + 1] : blanks.size();
        column_lines[i] = ColumnLine{line.start_x,   line.end_x, line.bottom, line.top, line.font_size,
                                     blanks.data() + blank_starts[i], end - blank_starts[i]};
    }
    if (!may_hold_columns(column_lines))
        return;
    // Where each line's words start: a character other than a space after a space or after a
    // blank wider than the spacing rule of build_line allows.
    std::vector<float> word_starts;
    std::vector<std::size_t> word_offsets;
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        word_offsets.push_back(word_starts.size());
        const PdfTextChar* previous = nullptr;
        bool after_space = true;
        for (const std::size_t member : groups[i]->members) {
            const PdfTextChar& c = chars[member];
            if (c.ch == U' ') {
                after_space = true;
                continue;
            }
            float s = previous == nullptr ? 0.0f : std::max(c.font_size, previous->font_size);
            if (previous != nullptr && !(s > 0.0f))
                s = std::max(c.top - c.bottom, previous->top - previous->bottom);
            if (after_space || (previous != nullptr && s > 0.0f && c.left - previous->right > 0.15f * s))
                word_starts.push_back(c.left);
            after_space = false;
            previous = &c;
        }
    }
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        const std::size_t end = i + 1 < layout.lines.size() ? word_offsets[i + 1] : word_starts.size();
        column_lines[i].word_starts = word_starts.data() + word_offsets[i];
        column_lines[i].word_count = end - word_offsets[i];
    }
    const std::vector<ColumnRegion> regions = find_column_regions(column_lines);
    if (regions.empty())
        return;

    const bool right_first = right_to_left_page && reads_right_to_left(chars);
    std::vector<TextLine> lines;
    std::vector<std::vector<Gap>> gaps;
    FontSizeTally counted; // the page's sizes were tallied as its lines were first built
    std::vector<std::size_t> side;
    std::size_t next_region = 0;
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        if (next_region == regions.size() || i < regions[next_region].first) {
            lines.push_back(layout.lines[i]);
            gaps.push_back(std::move(scratch.gaps[i]));
            continue;
        }
        const ColumnRegion& region = regions[next_region++];
        for (const bool left : {!right_first, right_first}) {
            for (std::size_t j = region.first; j <= region.last; ++j) {
                side.clear();
                for (const std::size_t member : groups[j]->members) {
                    const PdfTextChar& c = chars[member];
                    if ((0.5f * (c.left + c.right) < region.x) == left)
                        side.push_back(member);
                }
                if (side.empty())
                    continue;
                std::vector<Gap> side_gaps;
                if (auto built = build_line(chars, side, right_to_left_page, scratch, texts, side_gaps, counted)) {
                    built->column = static_cast<std::uint16_t>(2 * (next_region - 1) + (left ? 1 : 2));
                    lines.push_back(std::move(*built));
                    gaps.push_back(std::move(side_gaps));
                }
            }
        }
        i = region.last;
    }
    layout.lines = std::move(lines);
    scratch.gaps = std::move(gaps);
}

} // namespace

void FontSizeTally::add(float size, std::uint64_t count)
{
    const auto at = std::lower_bound(m_counts.begin(), m_counts.end(), size,
                                     [](const std::pair<float, std::uint64_t>& entry, float value) {
                                         return std::less<float>()(entry.first, value);
                                     });
    if (at != m_counts.end() && !std::less<float>()(size, at->first))
        at->second += count;
    else
        m_counts.insert(at, {size, count});
    m_total += count;
}

void FontSizeTally::add(const FontSizeTally& other)
{
    for (const auto& [size, count] : other.m_counts)
        add(size, count);
}

float FontSizeTally::median() const
{
    std::uint64_t wanted = m_total / 2;
    for (const auto& [size, count] : m_counts) {
        if (wanted < count)
            return size;
        wanted -= count;
    }
    return 0.0f;
}

float median_of(std::vector<float>& values)
{
    if (values.empty())
        return 0.0f;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end(), [](float a, float b) { return std::less<float>()(a, b); });
    return *middle;
}

PdfLayoutScratch::PdfLayoutScratch() = default;
PdfLayoutScratch::~PdfLayoutScratch() = default;

PdfPageLayout lay_out_page(const std::vector<PdfTextChar>& chars, PdfLayoutScratch& scratch, PdfLineTexts& texts)
{
    PdfPageLayout layout;
    std::size_t count = 0;
    const bool right_to_left_page = group_into_lines(chars, scratch.lines, count);
    // Sorted through pointers, so that each line's members stay in their own buffer.
    std::vector<GroupedLine*>& order = scratch.order;
    order.clear();
    for (std::size_t i = 0; i < count; ++i)
        order.push_back(&scratch.lines[i]);
    std::stable_sort(order.begin(), order.end(),
                     [](const GroupedLine* a, const GroupedLine* b) { return a->bottom + a->top > b->bottom + b->top; });
    std::vector<std::vector<Gap>>& gaps = scratch.gaps;
    // Kept until the whole document is read: one buffer of the size it may need.
    layout.lines.reserve(count);
    std::vector<GroupedLine*> kept_groups; // the group each kept line was built from
    kept_groups.reserve(count);
    std::size_t kept = 0;
    for (GroupedLine* group : order) {
        // Most lines arrive from left to right already; sorting those would only cost a buffer.
        const auto left_of = [&](std::size_t a, std::size_t b) { return chars[a].left < chars[b].left; };
        if (!group->left_to_right)
            std::stable_sort(group->members.begin(), group->members.end(), left_of);
        if (kept == gaps.size())
            gaps.emplace_back();
        auto built = build_line(chars, group->members, right_to_left_page, scratch, texts, gaps[kept], layout.sizes);
        if (!built)
            continue;
        layout.lines.push_back(std::move(*built));
        kept_groups.push_back(group);
        ++kept;
    }
    read_columns(chars, kept_groups, right_to_left_page, scratch, texts, layout);
    for (std::size_t i = 0; i + 1 < layout.lines.size(); ++i) {
        if (gaps_overlap(scratch.gaps[i], scratch.gaps[i + 1])) {
            layout.lines[i].tabular = true;
            layout.lines[i + 1].tabular = true;
        }
    }
    layout.lines.shrink_to_fit(); // nothing to do unless a line was left out
    return layout;
}

} // namespace ostrel::convert
