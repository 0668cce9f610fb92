#pragma once

// Markdown pipe tables, shared by the converters that meet tables (HTML, DOCX, ODT).

#include <cstddef>
#include <string>
#include <vector>

namespace ostrel::convert {

using TableRows = std::vector<std::vector<std::string>>;

// The bounds of one table, whatever its source asks for: at most this many cells in a row, and
// at most this many cells (rows times the widest row) in all, which bounds both the memory of an
// open table and its rendered width times length. The warnings say what was left out.
inline constexpr std::size_t kMaxTableRowCells = 1000;
inline constexpr std::size_t kMaxTableCells = 2'000'000;
inline constexpr const char* kLongRowsWarning = "Some table rows had more than 1,000 cells; the extra cells were left out";
inline constexpr const char* kLargeTablesWarning = "Some tables had more than 2,000,000 cells; the extra rows were left out";

// The rows as a pipe table: as many columns as the longest row, missing cells empty, the first
// row the header followed by the separator line "| --- |...". A cell is put on one line (its
// lines trimmed, empty ones dropped, joined by single spaces) with "|" escaped as "\|". No rows,
// or rows without cells, give the empty text; otherwise the text ends with "\n".
std::string render_markdown_table(const TableRows& rows);

} // namespace ostrel::convert
