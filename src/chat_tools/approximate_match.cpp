/*
 * Finds where a pattern nearly occurs in a text by sliding a window of the pattern's own length
 * over it and taking the Levenshtein distance at each position. Both searches scan from left to
 * right and share the same helpers. In the fast engine a running character histogram first rejects
 * windows cheaply, and a banded distance then measures the rest while adding to one cell count for
 * the whole search. first_close_window stops at the first window within a fixed bound, whereas
 * nearest_window lowers its limit with each better window.
 */
#include "chat_tools/approximate_match.hpp"

#include <algorithm>
#include <unordered_map>

#include "chat_tools/text_match.hpp"
#include "util/utf8.hpp"

namespace ostrel::chat_tools {

// Gives each character the byte offset where it starts, so a window of characters can be mapped
// back to bytes. For "aé", three bytes long, chars has two entries and offsets is 0, 1, 3;
// characters i up to j cover the bytes from offsets[i] to offsets[j].
CharText CharText::decode(std::string_view text)
{
    CharText decoded;
    decoded.chars.reserve(text.size());
    decoded.offsets.reserve(text.size() + 1);
    std::size_t position = 0;
    while (position < text.size()) {
        const auto character = utf8::decode_at(text, position);
        decoded.offsets.push_back(position);
        // An undecodable sequence still takes one place, as the replacement character, which keeps
        // chars and offsets aligned.
        decoded.chars.push_back(character.valid ? character.code_point : 0xFFFD);
        // Moving on by at least one byte guarantees that the loop ends even if a decoded length is
        // zero.
        position += std::max<std::size_t>(1, character.length);
    }
    decoded.offsets.push_back(text.size());
    return decoded;
}

// Integer division rounds down: 20 characters allow 3 edits, 7 allow 1, and 6 or fewer allow none,
// so short patterns must match exactly.
std::size_t approximate_edit_bound(std::size_t pattern_chars) { return pattern_chars * 15 / 100; }

double similarity(std::size_t distance, std::size_t length)
{
    // Two empty texts count as identical; this also avoids dividing zero by zero.
    if (length == 0)
        return 1.0;
    return 1.0 - static_cast<double>(distance) / static_cast<double>(length);
}

namespace {

// Levenshtein distance of two texts of equal length, in full.
std::size_t full_distance(const char32_t* a, const char32_t* b, std::size_t length, std::vector<std::size_t>& row)
{
    // The caller lends the buffer so that it is reused from window to window. Old contents do not
    // matter, as the loop below rewrites every cell.
    row.resize(length + 1);
    for (std::size_t column = 0; column <= length; ++column)
        row[column] = column;
    for (std::size_t line = 1; line <= length; ++line) {
        // One row serves for the whole table, so the upper-left value has to be saved before it is
        // overwritten.
        std::size_t diagonal = row[0];
        row[0] = line;
        for (std::size_t column = 1; column <= length; ++column) {
            const std::size_t above = row[column];
            const std::size_t substitution = diagonal + (a[line - 1] == b[column - 1] ? 0 : 1);
            row[column] = std::min({substitution, above + 1, row[column - 1] + 1});
            diagonal = above;
        }
    }
    return row[length];
}

// The distance of two texts of equal length when it is at most `bound`, else bound + 1. Only
// cells within `bound` of the diagonal are computed (an alignment of cost d never leaves that
// band), and a row whose every cell exceeds the bound ends the search. `cells` grows by the
// number of cells computed.
class BandedDistance {
public:
    std::size_t operator()(const char32_t* a, const char32_t* b, std::size_t length, std::size_t bound,
                           std::uint64_t& cells)
    {
        // Texts of equal length are never further apart than that length, so the clamp loses
        // nothing and keeps the filling of the first row inside the vector.
        bound = std::min(bound, length);
        const std::size_t beyond = bound + 1;
        m_previous.assign(length + 2, beyond);
        m_current.assign(length + 2, beyond);
        for (std::size_t column = 0; column <= bound; ++column)
            m_previous[column] = column;
        for (std::size_t line = 1; line <= length; ++line) {
            const std::size_t low = line > bound ? line - bound : 0;
            const std::size_t high = std::min(length, line + bound);
            std::size_t row_minimum = beyond;
            std::size_t column = low;
            if (low == 0) {
                m_current[0] = line;
                row_minimum = line;
                column = 1;
            } else {
                // After the swaps this vector still holds values from two lines earlier. The cell
                // left of the band is read as the left neighbour, so it must be reset.
                m_current[low - 1] = beyond;
            }
            for (; column <= high; ++column) {
                const std::size_t substitution = m_previous[column - 1] + (a[line - 1] == b[column - 1] ? 0 : 1);
                // Capping at `beyond` makes all values over the bound equal, so the result is
                // either exact or bound + 1. For "ab" against "ba" with bound 1 the last cell is
                // 2, meaning over the bound.
                const std::size_t value =
                    std::min({substitution, m_previous[column] + 1, m_current[column - 1] + 1, beyond});
                m_current[column] = value;
                row_minimum = std::min(row_minimum, value);
            }
            // The band of the next line reaches one column further right and reads this cell as
            // its upper neighbour.
            if (high + 1 <= length)
                m_current[high + 1] = beyond;
            // Counted before the early return, so abandoned windows are charged to the budget as
            // well.
            cells += high - low + 1;
            // Costs only grow from row to row, so no later cell can come back within the bound.
            if (row_minimum > bound)
                return beyond;
            std::swap(m_previous, m_current);
        }
        // The last swap left the final row in m_previous. With length 0 the loop never runs and
        // the answer is 0.
        return std::min(m_previous[length], beyond);
    }

private:
    std::vector<std::size_t> m_previous;
    std::vector<std::size_t> m_current;
};

// The L1 difference between the character counts of a sliding window of the text and those of
// the pattern. Characters absent from the pattern share one bucket: each of them adds its count.
class WindowHistogram {
public:
    WindowHistogram(std::span<const char32_t> text, std::span<const char32_t> pattern)
    {
        std::unordered_map<char32_t, std::uint32_t> ids;
        // A repeated character keeps its first id, so the ids run from 0 without gaps and the next
        // number is free for the shared bucket.
        for (const char32_t character : pattern)
            ids.emplace(character, static_cast<std::uint32_t>(ids.size()));
        m_other = static_cast<std::uint32_t>(ids.size());
        m_difference.assign(ids.size() + 1, 0);
        // Each entry is the window's count minus the pattern's. It starts with the pattern's share
        // alone, as a negative number.
        for (const char32_t character : pattern)
            --m_difference[ids[character]];
        m_text_ids.reserve(text.size());
        for (const char32_t character : text) {
            const auto found = ids.find(character);
            m_text_ids.push_back(found == ids.end() ? m_other : found->second);
        }
        // Has to run before the first window is added: only now is no entry positive, so negating
        // gives the absolute value.
        for (const auto value : m_difference)
            m_l1 += static_cast<std::size_t>(-value);
        for (std::size_t index = 0; index < pattern.size() && index < text.size(); ++index)
            add(m_text_ids[index], +1);
    }

    // Moves the window of `width` characters from `start` to start + 1.
    void shift(std::size_t start, std::size_t width)
    {
        // Windows must be visited one by one, without gaps, and start + width must lie inside the
        // text. The searches therefore shift before any test that may skip the window.
        add(m_text_ids[start], -1);
        add(m_text_ids[start + width], +1);
    }

    // A lower bound of the edit distance between the window and the pattern.
    std::size_t lower_bound() const { return (m_l1 + 1) / 2; }

private:
    void add(std::uint32_t id, int delta)
    {
        auto& value = m_difference[id];
        if (id == m_other) {
            // The bucket counts only text characters, never negative.
            m_l1 += delta;
            value += delta;
            return;
        }
        // Takes the old absolute value out of the sum and puts the new one in, so m_l1 stays exact
        // without a pass over all entries.
        m_l1 -= static_cast<std::size_t>(value < 0 ? -value : value);
        value += delta;
        m_l1 += static_cast<std::size_t>(value < 0 ? -value : value);
    }

    std::vector<std::uint32_t> m_text_ids;
    std::vector<std::int64_t> m_difference;
    std::uint32_t m_other = 0;
    std::size_t m_l1 = 0;
};

bool fast_search_allowed(std::span<const char32_t> text, std::span<const char32_t> pattern)
{
    return !pattern.empty() && pattern.size() <= kMaxApproximatePatternChars && text.size() >= pattern.size();
}

} // namespace

std::optional<std::size_t> first_close_window(std::span<const char32_t> text, std::span<const char32_t> pattern,
                                              DistanceEngine engine)
{
    const std::size_t width = pattern.size();
    if (width == 0 || text.size() < width)
        return std::nullopt;
    const std::size_t bound = approximate_edit_bound(width);
    const std::size_t windows = text.size() - width + 1;

    if (engine == DistanceEngine::Naive) {
        std::vector<std::size_t> row;
        for (std::size_t start = 0; start < windows; ++start)
            if (similarity(full_distance(text.data() + start, pattern.data(), width, row), width) >= 0.85)
                return start;
        return std::nullopt;
    }

    if (!fast_search_allowed(text, pattern))
        return std::nullopt;
    WindowHistogram histogram(text, pattern);
    BandedDistance distance;
    std::uint64_t cells = 0;
    for (std::size_t start = 0; start < windows; ++start) {
        if (start > 0)
            histogram.shift(start - 1, width);
        // Pattern "abc" and window "abd" differ by one missing c and one foreign character, an L1
        // of 2, which gives a lower bound of 1.
        if (histogram.lower_bound() > bound)
            continue;
        if (distance(text.data() + start, pattern.data(), width, bound, cells) <= bound)
            return start;
        // Checked after the result, so a close window is returned even if measuring it used up the
        // budget.
        if (cells > kApproximateCellBudget)
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<WindowDistance> nearest_window(std::span<const char32_t> text, std::span<const char32_t> pattern,
                                             DistanceEngine engine)
{
    const std::size_t width = pattern.size();
    if (width == 0 || text.size() < width)
        return std::nullopt;
    const std::size_t windows = text.size() - width + 1;

    if (engine == DistanceEngine::Naive) {
        std::vector<std::size_t> row;
        double best_score = 0;
        std::optional<WindowDistance> best;
        for (std::size_t start = 0; start < windows; ++start) {
            const std::size_t d = full_distance(text.data() + start, pattern.data(), width, row);
            const double score = similarity(d, width);
            // The strict comparison keeps the leftmost of equally good windows.
            if (score > best_score) {
                best_score = score;
                best = WindowDistance{start, d};
            }
        }
        if (best_score > 0.5)
            return best;
        return std::nullopt;
    }

    if (!fast_search_allowed(text, pattern))
        return std::nullopt;
    WindowHistogram histogram(text, pattern);
    BandedDistance distance;
    std::uint64_t cells = 0;
    // A window must come below `limit` edits to count: d < W/2, and then below the best so far
    // (the leftmost keeps a tie).
    std::size_t limit = (width + 1) / 2;
    std::optional<WindowDistance> best;
    // An exact window sets limit to 0 and ends the scan, as nothing can beat it. The same test
    // keeps limit - 1 from wrapping.
    for (std::size_t start = 0; start < windows && limit > 0; ++start) {
        if (start > 0)
            histogram.shift(start - 1, width);
        if (histogram.lower_bound() >= limit)
            continue;
        // With width 8 the limit starts at 4, so at most 3 edits pass; 4 edits would be a
        // similarity of exactly 0.5. Every improvement also narrows the band for later windows.
        const std::size_t d = distance(text.data() + start, pattern.data(), width, limit - 1, cells);
        if (d < limit) {
            best = WindowDistance{start, d};
            limit = d;
        }
        // Gives up even the best window found so far, because the unvisited ones might be nearer.
        if (cells > kApproximateCellBudget)
            return std::nullopt;
    }
    return best;
}

} // namespace ostrel::chat_tools
