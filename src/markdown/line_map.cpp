/*
 * Scans the text once for line ends and NUL bytes, then answers position queries from the recorded
 * offsets. Line starts and content ends are pushed in step, so entry n - 1 of both vectors belongs
 * to line n. Converting a column takes the line's bounds from the other queries and then corrects
 * for the NULs between them.
 */
#include "markdown/line_map.hpp"

#include <algorithm>

namespace ostrel::markdown::detail {

LineMap::LineMap(std::string_view text) : m_text(text)
{
    m_starts.push_back(0);
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '\0') {
            m_nul_offsets.push_back(pos);
        } else if (c == '\n' || c == '\r') {
            m_content_ends.push_back(pos);
            if (c == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n')
                ++pos;
            m_starts.push_back(pos + 1);
        }
    }
    // The last line has no line end to close it, so "a\n" counts as two lines, the second empty.
    m_content_ends.push_back(text.size());
}

std::size_t LineMap::line_start(std::size_t line) const
{
    if (line == 0)
        return 0;
    if (line > m_starts.size())
        return m_text.size();
    return m_starts[line - 1];
}

std::size_t LineMap::content_end(std::size_t line) const
{
    if (line == 0)
        return m_content_ends.front();
    if (line > m_content_ends.size())
        return m_text.size();
    return m_content_ends[line - 1];
}

std::size_t LineMap::line_of(std::size_t offset) const
{
    const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), offset);
    return static_cast<std::size_t>(after - m_starts.begin());
}

std::size_t LineMap::offset(int line, int column) const
{
    if (line <= 0)
        return 0;
    const auto line_number = static_cast<std::size_t>(line);
    const std::size_t start = line_start(line_number);
    const std::size_t end = content_end(line_number);
    if (column <= 0)
        return start;
    std::size_t widened = static_cast<std::size_t>(column - 1);
    // Undo the widening of each NUL before the column: in cmark's line each NUL took three bytes.
    std::size_t taken_back = 0;
    // For "a", NUL, "b", column 5 makes `widened` 4; the NUL fills 1 to 3, so 2 is taken back and
    // offset 2 is "b".
    for (auto nul = std::lower_bound(m_nul_offsets.begin(), m_nul_offsets.end(), start);
         nul != m_nul_offsets.end() && *nul < end; ++nul) {
        const std::size_t nul_in_widened = *nul - start + taken_back;
        if (widened < nul_in_widened)
            break;
        if (widened < nul_in_widened + 3)
            return *nul;
        taken_back += 2;
    }
    return std::min(start + widened - taken_back, end);
}

} // namespace ostrel::markdown::detail
