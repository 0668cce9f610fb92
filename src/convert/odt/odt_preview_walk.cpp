/*
 * Writes the HTML body as the XML events arrive. Each start or end goes to the shared walk first,
 * and what that does not handle (lists, rows, table ends) is handled here. Text gathers in the run
 * text, and the end of its block moves it to the open cell or escapes it into the body. A cell's
 * markup is written only when the cell ends, since its text is complete only then.
 */
#include "convert/odt/odt_preview_walk.hpp"

#include <algorithm>

#include "convert/odt/odt_attributes.hpp"
#include "convert/odt/odt_converter.hpp"
#include "convert/office_xml/office_text.hpp"
#include "util/white_space.hpp"

namespace ostrel::convert {

namespace {

// U+000B stands for a line break in the gathered text; the escape turns it into "<br>".
constexpr std::string_view kLineBreakMark = "\v";
constexpr std::string_view kTabSpaces = "\u00A0\u00A0\u00A0\u00A0";

// A row without text is skipped before the separator is added, so no " / " stands at the start or
// twice in a row.
std::string flattened_row_text(const TableRows& rows)
{
    std::string flat;
    for (const auto& row : rows) {
        std::string line;
        for (const auto& cell : row)
            append_spaced(line, cell);
        if (line.empty())
            continue;
        if (!flat.empty())
            flat += " / ";
        flat += line;
    }
    return flat;
}

} // namespace

OdtPreviewWalk::OdtPreviewWalk() : OdtWalk(kTabSpaces, kLineBreakMark) {}

void OdtPreviewWalk::start(std::string_view name, XmlReader& reader)
{
    if (start_shared(name, reader))
        return;
    if (name == "list") {
        // The outer paragraph's text has to reach the body before the list tag, or it would appear
        // inside or after the list.
        write_open_block_so_far();
        m_body += "<ul>";
        m_in_list = true;
    } else if (name == "list-item") {
        m_run_text.clear();
        m_body += "<li>";
    } else if (name == "table") {
        start_table();
    } else if (name == "table-row") {
        if (m_tables.empty())
            return;
        OdtPreviewTable& table = m_tables.back();
        table.current_row.clear();
        table.row_columns = 0;
        if (!table.flattened)
            m_body += "<tr>";
    }
}

void OdtPreviewWalk::end(std::string_view name)
{
    if (end_shared(name))
        return;
    if (name == "list") {
        m_body += "</ul>";
        m_in_list = false;
    } else if (name == "list-item") {
        m_body += "</li>";
        m_run_text.clear();
    } else if (name == "table") {
        end_table();
    } else if (name == "table-row") {
        if (m_tables.empty())
            return;
        OdtPreviewTable& table = m_tables.back();
        if (table.flattened)
            table.rows.push_back(std::move(table.current_row));
        else
            m_body += "</tr>";
        table.current_row.clear();
    } else if (name == "table-cell") {
        if (!m_tables.empty())
            end_cell();
    }
}

void OdtPreviewWalk::end_paragraph()
{
    const std::string_view text = trim_white_space(m_run_text);
    if (!text.empty()) {
        if (in_cell()) {
            append_spaced(m_tables.back().cell_text, text);
        } else if (m_in_list) {
            m_body += escape_preview_html(text);
        } else {
            m_body += "<p>";
            m_body += escape_preview_html(text);
            m_body += "</p>";
        }
    }
    // Cleared only now, because the trimmed text above is a view into this string.
    m_run_text.clear();
}

// Every heading is written where it ends, also inside a list or a cell, and also when empty.
void OdtPreviewWalk::end_heading(std::optional<std::uint8_t> level)
{
    const std::string digit = std::to_string(level.value_or(1));
    m_body += "<h" + digit + ">";
    m_body += escape_preview_html(trim_white_space(m_run_text));
    m_body += "</h" + digit + ">";
    m_run_text.clear();
}

void OdtPreviewWalk::start_table()
{
    // Asked before open_table pushes the new table, after which the stack is never empty.
    // open_table also writes the outer paragraph's text, so the table tag must follow it.
    const bool nested = !m_tables.empty();
    open_table().flattened = nested;
    if (!nested)
        m_body += "<table>";
}

void OdtPreviewWalk::end_table()
{
    // The table is off the stack from here on, so in_cell() and m_tables.back() below mean the
    // outer table.
    std::optional<OdtPreviewTable> table = close_table();
    if (!table)
        return;
    if (!table->flattened) {
        m_body += "</table>";
        return;
    }
    if (in_cell())
        append_spaced(m_tables.back().cell_text, flattened_row_text(table->rows));
}

void OdtPreviewWalk::end_cell()
{
    OdtPreviewTable& table = m_tables.back();
    // A paragraph's end empties the run text, so this adds only what was gathered after the last
    // block in the cell.
    append_spaced(table.cell_text, m_run_text);
    const std::string_view text = trim_white_space(table.cell_text);
    if (table.flattened) {
        for (std::uint32_t copy = 0; copy < table.repeat && table.current_row.size() < kMaxRowCells; ++copy)
            table.current_row.emplace_back(text);
    } else {
        const std::string escaped = escape_preview_html(text);
        // Repeat and span multiply: repeat 2 with span 3 and 4 columns left writes a cell of 3
        // columns, then one cut to 1, which needs no colspan. The loop runs only while a column is
        // left, so the width is at least 1.
        for (std::uint32_t copy = 0; copy < table.repeat && table.row_columns < kMaxRowCells; ++copy) {
            // A span is cut to the columns the row has left.
            const std::size_t width = std::min<std::size_t>(std::max<std::uint32_t>(table.span, 1),
                                                            kMaxRowCells - table.row_columns);
            m_body += "<td";
            if (width >= 2)
                m_body += " colspan=\"" + std::to_string(width) + "\"";
            m_body += ">";
            m_body += escaped;
            m_body += "</td>";
            table.row_columns += width;
        }
    }
    // The cell text goes last, after all copies are written, because `text` is a view into it.
    m_run_text.clear();
    table.cell_text.clear();
    table.in_cell = false;
}

} // namespace ostrel::convert
