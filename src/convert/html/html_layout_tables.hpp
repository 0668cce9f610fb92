#pragma once

// Tables that lay a page out rather than hold data. Older sites and DocBook's FAQ and shaded
// layouts put a page's headings, lists, code and paragraphs inside table cells; written as a pipe
// table, those blocks would be squeezed into cells ("| ### 1. Background |"). A table is a layout
// table when it has a single cell, or when a cell holds block content: a heading, a list, a
// preformatted block, a quotation, a rule, a table, or more than one paragraph (office programs
// wrap the text of every data cell in one paragraph). Its caption and cells are then read in
// order, each as the blocks it holds; every other table is a table of data.

#include <gumbo.h>

#include <vector>

namespace ostrel::convert {

bool is_layout_table(const GumboNode& table);

// The table's captions and cells in reading order: row by row through its head, bodies and foot,
// each row's cells from the first; the rows of tables inside cells are not the table's own.
std::vector<const GumboNode*> table_parts_in_order(const GumboNode& table);

} // namespace ostrel::convert
