#pragma once

// The cells of an HTML table put in their columns. A cell that spans columns ("colspan") is
// followed by an empty cell for every further column it covers, and a cell that spans rows
// ("rowspan") leaves an empty cell in its columns of the rows it reaches down into, as the DOCX
// and ODT converters write merged cells: every value stays under its header.

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::convert {

// A row holds at most this many cells, however wide its spans claim to be.
inline constexpr std::size_t kMaxSpannedRowCells = 1000;

// A span attribute's value as HTML reads it: the digits after leading blanks, 1 when there are
// none or they read 0, at most `most`.
std::uint32_t html_span_value(const char* attribute, std::uint32_t most);

class HtmlTableSpans {
public:
    // Begins the next row of the table.
    void start_row(std::vector<std::string>& row);
    // Appends the cell at the next column that no cell of a row above still covers.
    void add_cell(std::vector<std::string>& row, std::string text, std::uint32_t columns, std::uint32_t rows);
    // Ends the row with empty cells for the columns still covered after its last cell.
    void end_row(std::vector<std::string>& row);

private:
    void fill_covered(std::vector<std::string>& row);

    std::vector<std::uint32_t> m_rows_below; // per column: the rows below this one it still covers
    std::vector<bool> m_covered;             // per column: covered in the row being built
};

} // namespace ostrel::convert
