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

// A run of at least this many characters drawn over text of its line is a text box of its own.
constexpr std::size_t kOverlayChars = 3;

bool lies_over(const PdfTextChar& a, const PdfTextChar& b)
{
    const float overlap = std::min(a.right, b.right) - std::max(a.left, b.left);
    return overlap > 0.5f * std::min(a.right - a.left, b.right - b.left);
}

float size_of(const PdfTextChar& c) { return c.font_size > 0.0f ? c.font_size : c.top - c.bottom; }

// Moves out of `members` (in the order drawn) the text drawn over text the line already holds, as
// a text box drawn over a table cell is, to be read as a line of its own rather than merged letter
// by letter with the text under it. The line is read in runs, words drawn from left to right
// without a character over the one before it or a wide gap: a run of at least kOverlayChars
// characters, at least half of which lie over characters kept before it, starts the box, and a
// run that starts where the box's text ended, a space after it, goes on with it. The box's
// characters go, in the order drawn, into `overlay`.
void split_off_overlay(const std::vector<PdfTextChar>& chars, std::vector<std::size_t>& members,
                       std::vector<std::size_t>& overlay)
{
    overlay.clear();
    const auto run_breaks = [&](std::size_t at) {
        const PdfTextChar& c = chars[members[at]];
        const PdfTextChar& before = chars[members[at - 1]];
        return c.left < before.left || (c.ch != U' ' && before.ch == U' ') ||
               (c.ch != U' ' && before.ch != U' ' && lies_over(c, before)) || c.left - before.right > 0.8f * size_of(c);
    };
    std::size_t run_start = 0;
    std::size_t kept_end = 0; // members[0, kept_end) are kept, in the order drawn
    const PdfTextChar* overlay_end = nullptr; // the last character of the box's text
    for (std::size_t at = 1; at <= members.size(); ++at) {
        if (at < members.size() && !run_breaks(at))
            continue;
        std::size_t letters = 0;
        std::size_t over = 0;
        for (std::size_t i = run_start; i < at; ++i) {
            const PdfTextChar& c = chars[members[i]];
            if (c.ch == U' ')
                continue;
            ++letters;
            for (std::size_t k = 0; k < kept_end; ++k) {
                const PdfTextChar& under = chars[members[k]];
                if (under.ch != U' ' && lies_over(c, under)) {
                    ++over;
                    break;
                }
            }
        }
        const PdfTextChar& first = chars[members[run_start]];
        const bool starts_box = letters >= kOverlayChars && over * 2 >= letters;
        const bool goes_on_with_box = overlay_end != nullptr &&
                                      first.left >= overlay_end->right - 0.1f * size_of(first) &&
                                      first.left <= overlay_end->right + 0.8f * size_of(first);
        if (starts_box || goes_on_with_box) {
            overlay.insert(overlay.end(), members.begin() + static_cast<std::ptrdiff_t>(run_start),
                           members.begin() + static_cast<std::ptrdiff_t>(at));
            overlay_end = &chars[members[at - 1]];
        } else {
            std::copy(members.begin() + static_cast<std::ptrdiff_t>(run_start),
                      members.begin() + static_cast<std::ptrdiff_t>(at),
                      members.begin() + static_cast<std::ptrdiff_t>(kept_end));
            kept_end += at - run_start;
        }
        run_start = at;
    }
    members.resize(kept_end);
}

bool gaps_overlap(const std::vector<Gap>& first, const std::vector<Gap>& second)
{
    for (const Gap& a : first)
        for (const Gap& b : second)
            if (a.start < b.end && a.end > b.start)
                return true;
    return false;
}

// A line between two lines of a table, close under the one above and within its width, is the
// rest of a cell that wrapped (a station's name on two lines) or a text box drawn in a cell: a
// line of the table as well, kept on its own line among the rows.
void mark_lines_within_rows(std::vector<TextLine>& lines)
{
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        TextLine& line = lines[i];
        const TextLine& above = lines[i - 1];
        if (line.tabular || !above.tabular || !lines[i + 1].tabular || line.column != above.column)
            continue;
        const float slack = 0.5f * std::max(line.font_size, 1.0f);
        const bool within = line.start_x >= above.start_x - slack && line.end_x <= above.end_x + slack;
        const bool close = above.bottom - line.top <= 0.5f * (line.top - line.bottom);
        line.tabular = within && close;
    }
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
    // Each line's words: a character other than a space after a space or after a blank wider than
    // the spacing rule of build_line allows starts one. And its blanks again, each measured by the
    // smaller of the sizes beside it: a heading of one column beside a line of the other leaves a
    // gutter as wide as the body text's, narrow against the heading's size.
    std::vector<ColumnWord> words;
    std::vector<std::size_t> word_offsets;
    blanks.clear();
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        word_offsets.push_back(words.size());
        blank_starts[i] = blanks.size();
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
            if (previous != nullptr) {
                float smaller = std::min(c.font_size, previous->font_size);
                if (!(smaller > 0.0f))
                    smaller = std::min(c.top - c.bottom, previous->top - previous->bottom);
                if (smaller > 0.0f && c.left - previous->right > 0.8f * smaller)
                    blanks.push_back(ColumnLine::Blank{previous->right, c.left});
            }
            if (after_space || (previous != nullptr && s > 0.0f && c.left - previous->right > 0.15f * s))
                words.push_back(ColumnWord{c.left, c.right, c.bottom, c.ch, c.ch});
            ColumnWord& word = words.back();
            word.end = c.right;
            word.bottom = std::min(word.bottom, c.bottom);
            word.last = c.ch;
            after_space = false;
            previous = &c;
        }
    }
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        const std::size_t end = i + 1 < layout.lines.size() ? word_offsets[i + 1] : words.size();
        column_lines[i].words = words.data() + word_offsets[i];
        column_lines[i].word_count = end - word_offsets[i];
        const std::size_t blank_end = i + 1 < layout.lines.size() ? blank_starts[i + 1] : blanks.size();
        column_lines[i].blanks = blanks.data() + blank_starts[i];
        column_lines[i].blank_count = blank_end - blank_starts[i];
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
    std::uint16_t next_column = 1;
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        if (next_region == regions.size() || i < regions[next_region].first) {
            lines.push_back(layout.lines[i]);
            gaps.push_back(std::move(scratch.gaps[i]));
            continue;
        }
        const ColumnRegion& region = regions[next_region++];
        const std::size_t count = region.x.size() + 1;
        for (std::size_t order = 0; order < count; ++order) {
            const std::size_t column = right_first ? count - 1 - order : order;
            for (std::size_t j = region.first; j <= region.last; ++j) {
                side.clear();
                for (const std::size_t member : groups[j]->members) {
                    const PdfTextChar& c = chars[member];
                    const float middle = 0.5f * (c.left + c.right);
                    const auto at = static_cast<std::size_t>(
                        std::upper_bound(region.x.begin(), region.x.end(), middle) - region.x.begin());
                    if (at == column)
                        side.push_back(member);
                }
                if (side.empty())
                    continue;
                std::vector<Gap> side_gaps;
                if (auto built = build_line(chars, side, right_to_left_page, scratch, texts, side_gaps, counted)) {
                    built->column = static_cast<std::uint16_t>(next_column + column);
                    lines.push_back(std::move(*built));
                    gaps.push_back(std::move(side_gaps));
                }
            }
        }
        next_column = static_cast<std::uint16_t>(next_column + count);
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
    // A line's text boxes drawn over its other text, each a line of its own read after it; kept
    // in a buffer of the most they can be, so that the groups' places hold.
    std::vector<GroupedLine>& overlays = scratch.overlays;
    overlays.clear();
    overlays.reserve(count);
    const auto left_of = [&](std::size_t a, std::size_t b) { return chars[a].left < chars[b].left; };
    const auto keep = [&](GroupedLine* group) {
        if (kept == gaps.size())
            gaps.emplace_back();
        auto built = build_line(chars, group->members, right_to_left_page, scratch, texts, gaps[kept], layout.sizes);
        if (!built)
            return;
        layout.lines.push_back(std::move(*built));
        kept_groups.push_back(group);
        ++kept;
    };
    for (GroupedLine* group : order) {
        // Most lines arrive from left to right already; sorting those would only cost a buffer.
        GroupedLine* overlay = nullptr;
        if (!group->left_to_right) {
            split_off_overlay(chars, group->members, scratch.overlay_members);
            if (!scratch.overlay_members.empty()) {
                overlay = &overlays.emplace_back();
                overlay->members = scratch.overlay_members;
                std::stable_sort(overlay->members.begin(), overlay->members.end(), left_of);
            }
            std::stable_sort(group->members.begin(), group->members.end(), left_of);
        }
        if (!group->members.empty())
            keep(group);
        if (overlay != nullptr)
            keep(overlay);
    }
    read_columns(chars, kept_groups, right_to_left_page, scratch, texts, layout);
    for (std::size_t i = 0; i + 1 < layout.lines.size(); ++i) {
        if (gaps_overlap(scratch.gaps[i], scratch.gaps[i + 1])) {
            layout.lines[i].tabular = true;
            layout.lines[i + 1].tabular = true;
        }
    }
    mark_lines_within_rows(layout.lines);
    layout.lines.shrink_to_fit(); // nothing to do unless a line was left out
    return layout;
}

} // namespace ostrel::convert
