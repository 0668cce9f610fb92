#pragma once

// The walk both ODT walks (the converter's Markdown and the preview's HTML) share over
// content.xml: the text gathered in the open run, the paragraphs and headings open inside each
// other, and the tables open inside each other with their current cell. Each walk adds what it
// writes; the element rules below hold for both.
//
// Blocks: a paragraph or heading that opens inside another one (a footnote, a text box) first
// writes the text gathered so far as a block of the outer kind, so no text is lost, and the outer
// block goes on after the inner one ends. A paragraph that opens inside a table cell adds the
// text before it to the cell. Tables: each table has its own state, so a table inside a table
// cell leaves the outer table's rows alone; the text of the enclosing cell that stands before the
// inner table stays in that cell.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/odt/odt_attributes.hpp"
#include "convert/office_xml/office_text.hpp"
#include "convert/office_xml/xml_reader.hpp"
#include "util/white_space.hpp"

namespace ostrel::convert {

// An open paragraph or heading.
struct OdtOpenBlock {
    bool heading = false;
    std::optional<std::uint8_t> level; // a heading's level; absent writes 1
};

// What every open table holds; a walk's own table state derives from it.
struct OdtOpenTableBase {
    std::vector<std::string> current_row;
    std::string cell_text;
    bool in_cell = false;
    std::uint32_t span = 1;
    std::uint32_t repeat = 1;
};

// `Table` derives from OdtOpenTableBase. The derived walk writes the blocks (end_paragraph,
// end_heading) and may hold output that keeps an empty block open (holds_pending_output).
template <class Table>
class OdtWalk {
public:
    void text(std::string_view text) { m_run_text += text; }

protected:
    // How a tab and a line break are gathered into the run text.
    OdtWalk(std::string_view tab_text, std::string_view line_break_text)
        : m_tab_text(tab_text), m_line_break_text(line_break_text)
    {
    }
    ~OdtWalk() = default;

    virtual void end_paragraph() = 0;
    virtual void end_heading(std::optional<std::uint8_t> level) = 0;
    // True when the walk holds output (pictures, say) that the open block still has to write.
    virtual bool holds_pending_output() const { return false; }

    bool in_cell() const { return !m_tables.empty() && m_tables.back().in_cell; }

    // The start of a paragraph, a heading, a space, a tab, a line break or a table cell; false
    // for any other element, which the walk reads itself.
    bool start_shared(std::string_view name, XmlReader& reader)
    {
        if (name == "p") {
            write_open_block_so_far();
            if (in_cell())
                append_spaced(m_tables.back().cell_text, m_run_text);
            m_run_text.clear();
            m_blocks.push_back({false, std::nullopt});
        } else if (name == "h") {
            write_open_block_so_far();
            m_run_text.clear();
            m_blocks.push_back({true, heading_level_from(attribute_value(reader, "outline-level"))});
        } else if (name == "s") {
            m_run_text += ' '; // the count of spaces is not read
        } else if (name == "tab") {
            m_run_text += m_tab_text;
        } else if (name == "line-break") {
            m_run_text += m_line_break_text;
        } else if (name == "table-cell") {
            if (m_tables.empty())
                return true;
            Table& table = m_tables.back();
            m_run_text.clear();
            table.cell_text.clear();
            table.span = column_count_from(attribute_value(reader, "number-columns-spanned"));
            table.repeat = column_count_from(attribute_value(reader, "number-columns-repeated"));
            table.in_cell = true;
        } else {
            return false;
        }
        return true;
    }

    // The end of a paragraph or a heading: the block is written. False for any other element.
    bool end_shared(std::string_view name)
    {
        if (name != "p" && name != "h")
            return false;
        if (m_blocks.empty())
            return true;
        const OdtOpenBlock block = m_blocks.back();
        m_blocks.pop_back();
        end_block(block);
        return true;
    }

    // The text gathered in the open block before something opens inside it is written now, as a
    // block of the open one's kind; the open block goes on with the text after the inner one.
    void write_open_block_so_far()
    {
        if (m_blocks.empty())
            return;
        if (trim_white_space(m_run_text).empty() && !holds_pending_output()) {
            m_run_text.clear();
            return;
        }
        end_block(m_blocks.back());
    }

    void end_block(const OdtOpenBlock& block)
    {
        if (block.heading)
            end_heading(block.level);
        else
            end_paragraph();
    }

    // A table opens: the open block's text so far is written, the enclosing cell keeps the text
    // before the table, and the new table is the innermost.
    Table& open_table()
    {
        write_open_block_so_far();
        if (in_cell()) {
            append_spaced(m_tables.back().cell_text, m_run_text);
            m_run_text.clear();
        }
        return m_tables.emplace_back();
    }

    // The innermost table, taken off the stack; nothing when no table is open.
    std::optional<Table> close_table()
    {
        if (m_tables.empty())
            return std::nullopt;
        Table table = std::move(m_tables.back());
        m_tables.pop_back();
        return table;
    }

    std::string m_run_text;
    std::vector<OdtOpenBlock> m_blocks; // the open paragraphs and headings, innermost last
    std::vector<Table> m_tables;        // the open tables, innermost last

private:
    std::string_view m_tab_text;
    std::string_view m_line_break_text;
};

} // namespace ostrel::convert
