/*
 * Builds table rows as plain strings, with empty ones for the columns that spans cover. The object
 * carries m_rows_below from one row to the next, so one object serves one table, and a row takes
 * start_row, then add_cell for its cells from the left, then end_row.
 */
#include "convert/html/html_table_spans.hpp"

#include <algorithm>

namespace ostrel::convert {

std::uint32_t html_span_value(const char* attribute, std::uint32_t most)
{
    if (attribute == nullptr)
        return 1;
    const char* cursor = attribute;
    while (*cursor == ' ' || *cursor == '\t' || *cursor == '\n' || *cursor == '\r' || *cursor == '\f')
        ++cursor;
    std::uint64_t value = 0;
    bool digits = false;
    for (; *cursor >= '0' && *cursor <= '9'; ++cursor) {
        digits = true;
        // Capping at each digit keeps a long number from overflowing: with most at 1000, "99999"
        // goes 9, 99, 999, 1000, 1000.
        value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(*cursor - '0'), most);
    }
    if (!digits || value == 0)
        return 1;
    return static_cast<std::uint32_t>(value);
}

void HtmlTableSpans::start_row(std::vector<std::string>& row)
{
    row.clear();
    m_covered.assign(m_rows_below.size(), false);
    for (std::size_t column = 0; column < m_rows_below.size(); ++column) {
        if (m_rows_below[column] > 0) {
            m_covered[column] = true;
            --m_rows_below[column];
        }
    }
}

void HtmlTableSpans::fill_covered(std::vector<std::string>& row)
{
    while (row.size() < m_covered.size() && m_covered[row.size()] && row.size() < kMaxSpannedRowCells)
        row.emplace_back();
}

void HtmlTableSpans::add_cell(std::vector<std::string>& row, std::string text, std::uint32_t columns, std::uint32_t rows)
{
    fill_covered(row);
    for (std::uint32_t column = 0; column < columns && row.size() < kMaxSpannedRowCells; ++column) {
        const std::size_t at = row.size();
        row.push_back(column == 0 ? std::move(text) : std::string());
        if (rows > 1) {
            if (m_rows_below.size() <= at)
                m_rows_below.resize(at + 1, 0);
            // The row being built counts as the first, so a rowspan of 3 stores 2, and the next
            // two start_row calls bring it to 0.
            m_rows_below[at] = rows - 1;
        }
    }
}

void HtmlTableSpans::end_row(std::vector<std::string>& row)
{
    const auto last_covered = std::find(m_covered.rbegin(), m_covered.rend(), true);
    // One past the last covered column, or 0 when none is covered.
    const std::size_t wanted = static_cast<std::size_t>(m_covered.rend() - last_covered);
    while (row.size() < std::min(wanted, kMaxSpannedRowCells))
        row.emplace_back();
}

} // namespace ostrel::convert
