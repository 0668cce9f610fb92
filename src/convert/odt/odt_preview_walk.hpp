#pragma once

// The preview's walk over content.xml: the converter's events and the shared walk of
// odt_walk.hpp, written as HTML. Headings, paragraphs, flat lists and tables with column spans;
// no pictures, no objects, no warnings.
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
#include "convert/odt/odt_walk.hpp"
#include "convert/office_xml/xml_reader.hpp"

namespace ostrel::convert {

struct OdtPreviewTable : OdtOpenTableBase {
    bool flattened = false;      // inside another table: gathered as text, not written as markup
    TableRows rows;              // a flattened table's rows
    std::size_t row_columns = 0; // columns written in the current row of a table with markup
};

class OdtPreviewWalk final : public OdtWalk<OdtPreviewTable> {
public:
    OdtPreviewWalk();

    void start(std::string_view name, XmlReader& reader);
    void end(std::string_view name);

    // The body's HTML; the walk is spent.
    std::string take_body() { return std::move(m_body); }

private:
    void end_paragraph() override;
    void end_heading(std::optional<std::uint8_t> level) override;
    void start_table();
    void end_table();
    void end_cell();

    std::string m_body;
    bool m_in_list = false;
};

} // namespace ostrel::convert
