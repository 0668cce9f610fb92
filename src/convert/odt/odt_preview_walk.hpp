#pragma once

// The preview's walk over content.xml: the same events and element rules as the converter's walk,
// written as HTML. Headings, paragraphs, flat lists and tables with column spans; no pictures, no
// objects, no warnings.
//
// As in the converter's walk, a block that opens inside another one first writes the outer text
// gathered so far, a table inside a table cell is flattened into that cell's text (rows joined by
// " / ") instead of writing its markup into the middle of the outer row, and a row holds at most
// kMaxRowCells columns (the rest of it is left out silently).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/markdown_table.hpp"
#include "convert/office_xml/xml_reader.hpp"

namespace ostrel::convert {

class OdtPreviewWalk {
public:
    void start(std::string_view name, XmlReader& reader);
    void end(std::string_view name);
    void text(std::string_view text) { m_run_text += text; }

    // The body's HTML; the walk is spent.
    std::string take_body() { return std::move(m_body); }

private:
    struct OpenBlock {
        bool heading = false;
        std::optional<std::uint8_t> level;
    };
    struct OpenTable {
        bool flattened = false; // inside another table: gathered as text, not written as markup
        TableRows rows;         // a flattened table's rows
        std::vector<std::string> current_row;
        std::size_t row_columns = 0; // columns written in the current row of a table with markup
        std::string cell_text;
        bool in_cell = false;
        std::uint32_t span = 1;
        std::uint32_t repeat = 1;
    };

    bool in_cell() const { return !m_tables.empty() && m_tables.back().in_cell; }
    void write_open_block_so_far();
    void end_block(const OpenBlock& block);
    void end_paragraph();
    void end_heading(std::optional<std::uint8_t> level);
    void start_table();
    void end_table();
    void end_cell();

    std::string m_run_text;
    std::string m_body;
    std::vector<OpenBlock> m_blocks;
    std::vector<OpenTable> m_tables;
    bool m_in_list = false;
};

} // namespace ostrel::convert
