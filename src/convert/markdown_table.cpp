/*
 * Renders rows of cell texts as a pipe table, measuring the widest row first and then writing each
 * row to that width, with its cells cleaned on the way.
 */
#include "convert/markdown_table.hpp"

#include <algorithm>
#include <string_view>

#include "util/white_space.hpp"

namespace ostrel::convert {

namespace {

// For example "a \r\n\r\n b|c" becomes "a b\|c": the empty piece inside each "\r\n" pair is
// dropped like any blank line.
std::string clean_cell(std::string_view text)
{
    std::string joined;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view piece = trim_white_space(text.substr(start, end - start));
        if (!piece.empty()) {
            if (!joined.empty())
                joined += ' ';
            joined += piece;
        }
        // After the last piece this passes the size, which ends the loop.
        start = end + 1;
    }
    std::string cell;
    cell.reserve(joined.size());
    for (char letter : joined) {
        if (letter == '|')
            cell += '\\';
        cell += letter;
    }
    return cell;
}

} // namespace

std::string render_markdown_table(const TableRows& rows)
{
    std::size_t columns = 0;
    for (const auto& row : rows)
        columns = std::max(columns, row.size());
    if (columns == 0)
        return "";
    std::string out;
    for (std::size_t row_idx = 0; row_idx < rows.size(); ++row_idx) {
        out += '|';
        for (std::size_t column_idx = 0; column_idx < columns; ++column_idx) {
            out += ' ';
            // A short row is filled up with empty cells: {"a", "b"} and {"c"} give "| a | b |",
            // the separator and "| c |  |".
            if (column_idx < rows[row_idx].size())
                out += clean_cell(rows[row_idx][column_idx]);
            out += " |";
        }
        out += '\n';
        if (row_idx == 0) {
            out += '|';
            for (std::size_t column_idx = 0; column_idx < columns; ++column_idx)
                out += " --- |";
            out += '\n';
        }
    }
    return out;
}

} // namespace ostrel::convert
