#include "convert/pdf/pdf_page_lines.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "convert/pdf/pdf_bidi.hpp"
#include "convert/pdf/pdf_char_classes.hpp"
#include "util/utf8.hpp"

namespace ostrel::convert {

namespace {

struct Gap {
    float start;
    float end;
};

struct GroupedLine {
    float bottom;
    float top;
    std::vector<std::size_t> members; // indices into the page's characters
};

// A character joins the first line it overlaps vertically by more than half the larger height.
// Characters of one line mostly have the same box: a character whose box is the previous one's
// joins the line that one went to (lines made before it did not take that box then and have not
// changed since; the line it went to now covers the box and still takes it).
std::vector<GroupedLine> group_into_lines(const std::vector<PdfTextChar>& chars)
{
    std::vector<GroupedLine> lines;
    const PdfTextChar* previous = nullptr;
    std::size_t previous_line = 0;
    for (std::size_t index = 0; index < chars.size(); ++index) {
        const PdfTextChar& c = chars[index];
        if (previous != nullptr && previous->bottom == c.bottom && previous->top == c.top && c.top - c.bottom > 0.0f) {
            lines[previous_line].members.push_back(index);
            previous = &c;
            continue;
        }
        bool placed = false;
        for (std::size_t at = 0; at < lines.size(); ++at) {
            GroupedLine& line = lines[at];
            const float h = std::max(c.top - c.bottom, line.top - line.bottom);
            if (!(h > 0.0f))
                continue;
            const float overlap = std::min(c.top, line.top) - std::max(c.bottom, line.bottom);
            if (overlap / h > 0.5f) {
                line.bottom = std::min(line.bottom, c.bottom);
                line.top = std::max(line.top, c.top);
                line.members.push_back(index);
                previous_line = at;
                placed = true;
                break;
            }
        }
        if (!placed) {
            lines.push_back(GroupedLine{c.bottom, c.top, {index}});
            previous_line = lines.size() - 1;
        }
        previous = &c;
    }
    return lines;
}

bool is_leader(char32_t c, int& weight)
{
    switch (c) {
    case U'.': case U'-': case U'_': case U'\u00B7': case U'\u2013': case U'\u2014': weight = 1; return true;
    case U'\u2026': weight = 2; return true;
    default: return false;
    }
}

bool has_leader_run(std::string_view text)
{
    // Read straight from the UTF-8, one code point ahead.
    const auto decode = [&](std::size_t at) {
        const auto decoded = utf8::decode_at(text, at);
        return std::pair{decoded.valid ? decoded.code_point : U'\uFFFD', decoded.length};
    };
    int count = 0;
    for (std::size_t at = 0; at < text.size();) {
        const auto [c, length] = decode(at);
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

struct BuiltLine {
    TextLine line;
    std::vector<Gap> gaps; // gaps wider than 0.8 font sizes
};

// Buffers one page's lines are built in, so that a kept line's text takes one allocation of
// exactly its size.
struct LineScratch {
    std::string text;
    std::vector<float> sizes;
};

// Hebrew, Arabic and the other right-to-left scripts start at U+0590.
bool may_be_right_to_left(char32_t c) { return c >= 0x0590; }

// `right_to_left_page`: whether any character of the page may be written right to left; on a page
// with none, no line is looked at for reordering.
std::optional<BuiltLine> build_line(const std::vector<PdfTextChar>& chars, const std::vector<std::size_t>& members,
                                    bool right_to_left_page, LineScratch& scratch)
{
    BuiltLine built;
    TextLine& line = built.line;
    line.bottom = chars[members.front()].bottom;
    line.top = chars[members.front()].top;
    std::string& text = scratch.text;
    std::vector<float>& sizes = scratch.sizes;
    text.clear();
    sizes.clear();
    const PdfTextChar* previous = nullptr;
    bool spaces_between = false;
    bool space_inserted = false;
    for (const std::size_t index : members) {
        const PdfTextChar& c = chars[index];
        line.bottom = std::min(line.bottom, c.bottom);
        line.top = std::max(line.top, c.top);
        if (c.font_size > 0.0f)
            sizes.push_back(c.font_size);
        if (c.ch == U' ') {
            spaces_between = previous != nullptr;
            continue;
        }
        if (previous == nullptr) {
            line.start_x = c.left;
        } else {
            float s = std::max(c.font_size, previous->font_size);
            if (!(s > 0.0f))
                s = std::max(c.top - c.bottom, previous->top - previous->bottom);
            const float d = c.left - previous->right;
            if (spaces_between || (s > 0.0f && d > 0.15f * s)) {
                if (!space_inserted)
                    line.first_word_width = previous->right - line.start_x;
                space_inserted = true;
                text.push_back(' ');
            }
            if (s > 0.0f && d > 2.5f * s)
                line.tabular = true;
            if (s > 0.0f && d > 0.8f * s)
                built.gaps.push_back(Gap{previous->right, c.left});
        }
        utf8::append(text, c.ch);
        line.end_x = c.right;
        line.ends_with_hyphen = c.is_hyphen;
        previous = &c;
        spaces_between = false;
    }
    if (text.empty())
        return std::nullopt;
    // Right-to-left runs were put together in the order they stand on the page.
    line.text = right_to_left_page ? reading_order_of_line(text) : std::string(text);
    if (!space_inserted)
        line.first_word_width = line.end_x - line.start_x;
    line.font_size = median_of(sizes);
    if (!line.tabular && has_leader_run(line.text))
        line.tabular = true;
    return built;
}

bool gaps_overlap(const std::vector<Gap>& first, const std::vector<Gap>& second)
{
    for (const Gap& a : first)
        for (const Gap& b : second)
            if (a.start < b.end && a.end > b.start)
                return true;
    return false;
}

} // namespace

void FontSizeTally::add(const FontSizeTally& other)
{
    for (const auto& [size, count] : other.m_counts)
        m_counts[size] += count;
    m_total += other.m_total;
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
    std::sort(values.begin(), values.end(), [](float a, float b) { return std::less<float>()(a, b); });
    return values[values.size() / 2];
}

PdfPageLayout lay_out_page(const std::vector<PdfTextChar>& chars)
{
    PdfPageLayout layout;
    bool right_to_left_page = false;
    for (const PdfTextChar& c : chars) {
        if (c.ch != U' ' && c.font_size > 0.0f)
            layout.sizes.add(c.font_size);
        right_to_left_page = right_to_left_page || may_be_right_to_left(c.ch);
    }

    std::vector<GroupedLine> grouped = group_into_lines(chars);
    std::stable_sort(grouped.begin(), grouped.end(),
                     [](const GroupedLine& a, const GroupedLine& b) { return a.bottom + a.top > b.bottom + b.top; });
    std::vector<std::vector<Gap>> gaps;
    LineScratch scratch;
    for (GroupedLine& group : grouped) {
        std::stable_sort(group.members.begin(), group.members.end(),
                         [&](std::size_t a, std::size_t b) { return chars[a].left < chars[b].left; });
        auto built = build_line(chars, group.members, right_to_left_page, scratch);
        if (!built)
            continue;
        layout.lines.push_back(std::move(built->line));
        gaps.push_back(std::move(built->gaps));
    }
    for (std::size_t i = 0; i + 1 < layout.lines.size(); ++i) {
        if (gaps_overlap(gaps[i], gaps[i + 1])) {
            layout.lines[i].tabular = true;
            layout.lines[i + 1].tabular = true;
        }
    }
    // Kept until the whole document is read: no spare room.
    layout.lines.shrink_to_fit();
    return layout;
}

} // namespace ostrel::convert
