#pragma once

// Markdown pipe tables, shared by the converters that meet tables (HTML, DOCX, ODT).

#include <string>
#include <vector>

namespace ostrel::convert {

using TableRows = std::vector<std::vector<std::string>>;

// The rows as a pipe table: as many columns as the longest row, missing cells empty, the first
// row the header followed by the separator line "| --- |...". A cell is put on one line (its
// lines trimmed, empty ones dropped, joined by single spaces) with "|" escaped as "\|". No rows,
// or rows without cells, give the empty text; otherwise the text ends with "\n".
std::string render_markdown_table(const TableRows& rows);

} // namespace ostrel::convert
