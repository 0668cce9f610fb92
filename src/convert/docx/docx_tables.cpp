/*
 * Builds tables while the walk runs, on a stack whose last entry is the innermost open table. Cell
 * text collects in that table's cell, a finished cell moves to its row, and a finished row to its
 * rows. A table that ends inside another table's open cell becomes text in that cell; otherwise it
 * becomes a block.
 */
#include "convert/docx/docx_walker.hpp"

#include "convert/office_xml/office_text.hpp"
#include "convert/office_xml/xml_reader.hpp"
#include "util/white_space.hpp"

namespace ostrel::convert {

// Looks at the innermost table only, and gives null between its cells. The pointer goes into the
// tables vector, so it must not be kept across start_table or end_table.
OpenTable* DocxWalker::table_with_open_cell()
{
    if (tables.empty() || !tables.back().cell)
        return nullptr;
    return &tables.back();
}

void DocxWalker::start_table()
{
    tables.emplace_back();
}

void DocxWalker::start_table_row()
{
    if (!tables.empty())
        tables.back().row.clear();
}

void DocxWalker::start_table_cell()
{
    if (tables.empty())
        return;
    OpenTable& table = tables.back();
    table.cell = std::string();
    table.grid_span = 1;
    table.merged_continue = false;
}

void DocxWalker::on_grid_span(XmlReader& reader)
{
    OpenTable* table = table_with_open_cell();
    if (table == nullptr)
        return;
    const auto value = attribute_value(reader, "val");
    const auto span = value ? parse_u32_value(*value) : std::nullopt;
    table->grid_span = span && *span > 0 ? *span : 1;
}

void DocxWalker::on_vertical_merge(XmlReader& reader)
{
    OpenTable* table = table_with_open_cell();
    if (table == nullptr)
        return;
    const auto value = attribute_value(reader, "val");
    // A vMerge without a value means "continue", so the cell belongs to the one above and its own
    // text is left out.
    table->merged_continue = !value || *value == "continue";
}

void DocxWalker::end_table_cell()
{
    OpenTable* table = table_with_open_cell();
    if (table == nullptr)
        return;
    std::string text = std::move(*table->cell);
    table->cell.reset();
    if (table->row.size() >= kMaxCellsPerRow) {
        long_rows = true;
        return;
    }
    table->row.push_back(table->merged_continue ? std::string() : std::move(text));
    // A cell spanning n columns fills n, never past the row's limit.
    const std::size_t wanted = table->row.size() - 1 + table->grid_span;
    // With 998 cells in the row and a span of 5, wanted is 1003, so the row stops at 1000 and
    // long_rows is set.
    if (wanted > kMaxCellsPerRow)
        long_rows = true;
    table->row.resize(std::min(wanted, kMaxCellsPerRow));
}

void DocxWalker::end_table_row()
{
    if (tables.empty())
        return;
    OpenTable& table = tables.back();
    std::vector<std::string> row = std::move(table.row);
    table.row.clear();
    const std::size_t widest = std::max(table.widest_row, row.size());
    // The bound counts the widest row for every row, as a rendered table is padded to it: at 1000
    // columns the 2001st row would make 2,001,000 cells and is dropped. From then on rows_dropped
    // refuses later rows too, even narrow ones.
    if (table.rows_dropped || (table.rows.size() + 1) * widest > kMaxCellsPerTable) {
        table.rows_dropped = true;
        large_tables = true;
        return;
    }
    table.widest_row = widest;
    table.rows.push_back(std::move(row));
}

void DocxWalker::end_table()
{
    if (tables.empty())
        return;
    OpenTable table = std::move(tables.back());
    tables.pop_back();
    // The ended table is already off the stack, so this finds the table around it.
    if (OpenTable* outer = table_with_open_cell()) {
        nested_tables = true;
        const std::string flat = flatten_table_rows(table.rows);
        const std::string_view trimmed = trim_white_space(flat);
        if (trimmed.empty())
            return;
        if (!outer->cell->empty())
            *outer->cell += ' ';
        *outer->cell += trimmed;
        return;
    }
    bool has_text = false;
    for (const auto& row : table.rows) {
        for (const std::string& cell : row)
            has_text = has_text || !cell.empty();
    }
    // A table whose cells are all empty leaves no block.
    if (!has_text)
        return;
    DocxBlock block;
    block.kind = DocxBlock::Kind::Table;
    block.rows = std::move(table.rows);
    blocks.push_back(std::move(block));
}

} // namespace ostrel::convert
