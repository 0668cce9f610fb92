// GFM tables: column widths from the cells' natural widths, rows kept whole on a page, the header
// row repeated at the top of each new page. A row taller than a whole page cannot be kept whole:
// its cells are written out one after the other at the table's width, so nothing is lost.

#include <pango/pangocairo.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <string>
#include <unordered_map>
#include <utility>

#include "export/pdf_renderer/document_renderer.hpp"
#include "export/pdf_renderer/right_to_left_text.hpp"
#include "export/pdf_renderer/long_runs.hpp"

namespace ostrel::pdf {

namespace {

using markdown::Node;
using markdown::NodeKind;

constexpr double kCellPadding = 4.5;
constexpr Colour kBorderColour{0.82, 0.84, 0.87};
constexpr Colour kHeaderBackground{0.965, 0.973, 0.980};
constexpr Colour kEvenRowBackground{0.976, 0.980, 0.984};

double layout_height(PangoLayout* layout)
{
    int width = 0;
    int height = 0;
    pango_layout_get_size(layout, &width, &height);
    return static_cast<double>(height) / PANGO_SCALE;
}

double layout_width(PangoLayout* layout)
{
    int width = 0;
    int height = 0;
    pango_layout_get_size(layout, &width, &height);
    return static_cast<double>(width) / PANGO_SCALE;
}

// The children of `parent`, by the tree's own links.
std::vector<const Node*> children_of(const markdown::Document& document, const Node& parent)
{
    std::vector<const Node*> children;
    for (auto child = parent.first_child; child != markdown::kNoNode; child = document.node(child).next_sibling)
        children.push_back(&document.node(child));
    return children;
}

TextRun cell_text(const markdown::Document& document, const Node& cell, const InlineOptions& options)
{
    TextRun joined;
    for (auto& run : inline_runs(document, cell, options)) {
        auto& text = std::get<TextRun>(run);
        for (auto& span : text.spans) {
            span.start += joined.text.size();
            span.end += joined.text.size();
            joined.spans.push_back(std::move(span));
        }
        joined.text += text.text;
    }
    return joined;
}

// Widths that add up to `room`: columns narrower than an even share keep their natural width, the
// others share the rest in proportion to theirs.
std::vector<double> column_widths(const std::vector<double>& natural, double room)
{
    const double total = std::accumulate(natural.begin(), natural.end(), 0.0);
    std::vector<double> widths(natural.size(), room / static_cast<double>(natural.size()));
    if (total <= 0)
        return widths;
    if (total <= room) {
        for (std::size_t column = 0; column < natural.size(); ++column)
            widths[column] = natural[column] * room / total;
        return widths;
    }
    const double share = room / static_cast<double>(natural.size());
    double kept = 0;
    double wide_total = 0;
    for (double width : natural) {
        if (width <= share)
            kept += width;
        else
            wide_total += width;
    }
    for (std::size_t column = 0; column < natural.size(); ++column)
        widths[column] = natural[column] <= share ? natural[column] : natural[column] * (room - kept) / wide_total;
    return widths;
}

} // namespace

// A table laid out at its column widths: every row's cells as Pango layouts and its height, and
// the cells' texts for a row too tall for a page, which goes out cell by cell. It owns its
// layouts, drawn or not.
struct DocumentRenderer::LaidTable {
    struct Row {
        bool header = false;
        std::vector<TextRun> cells;
    };
    struct LaidRow {
        std::vector<PangoLayout*> cells;
        double height = 0;
        bool header = false;
    };

    std::vector<Row> rows;
    std::size_t column_count = 0;
    std::vector<double> widths;
    std::vector<LaidRow> laid;

    LaidTable() = default;
    LaidTable(const LaidTable&) = delete;
    LaidTable& operator=(const LaidTable&) = delete;
    ~LaidTable()
    {
        for (auto& row : laid)
            for (PangoLayout* layout : row.cells)
                g_object_unref(layout);
    }
};

Result<void> DocumentRenderer::table(const Node& node)
{
    LaidTable table;
    OSTREL_TRY_VOID(lay_out_table(node, table));
    if (table.laid.empty())
        return ok();
    m_flow.add_space(8);
    m_flow.flush_space();
    OSTREL_TRY_VOID(flow_table(table));
    m_flow.add_space(8);
    return ok();
}

Result<void> DocumentRenderer::lay_out_table(const Node& node, LaidTable& table) const
{
    // Pictures have no room in a cell: their descriptions stand there.
    const InlineOptions options{m_request.source, &m_allowed, false};
    for (const Node* row_node : children_of(m_document, node)) {
        if (row_node->kind != NodeKind::TableRow)
            continue;
        LaidTable::Row row{row_node->header, {}};
        for (const Node* cell : children_of(m_document, *row_node))
            if (cell->kind == NodeKind::TableCell)
                row.cells.push_back(cell_text(m_document, *cell, options));
        table.column_count = std::max(table.column_count, row.cells.size());
        table.rows.push_back(std::move(row));
    }
    if (table.rows.empty() || table.column_count == 0)
        return ok();
    const std::size_t column_count = table.column_count;
    for (auto& row : table.rows)
        row.cells.resize(column_count);

    const TextLook header_look{m_style.table_header_font_size_pt, true, TextAlign::Left, 1.2};
    const TextLook cell_look{m_style.table_cell_font_size_pt, false, TextAlign::Left, 1.2};
    const double room = m_flow.width();
    // Each cell is laid out once on one line to learn its natural width; that layout is kept and
    // drawn as it is where the cell fits its column, so a table of short cells is shaped once.
    struct Measured {
        PangoLayout* layout = nullptr; // null for a cell too long for one layout
        double width = 0;
    };
    std::vector<std::vector<Measured>> measured;
    measured.reserve(table.rows.size());
    // The layouts not drawn go with the table, however it ends.
    struct ReleaseMeasured {
        std::vector<std::vector<Measured>>& rows;
        ~ReleaseMeasured()
        {
            for (auto& row : rows)
                for (const Measured& cell : row)
                    if (cell.layout != nullptr)
                        g_object_unref(cell.layout);
        }
    } release_measured{measured};
    // A table repeats its values (units, dates, yes and no, its header on every page): cells of
    // plain text are laid out once per text and look, and each such cell holds a reference to that
    // layout, drawn wherever the cell stands.
    std::unordered_map<std::string, Measured> plain_cells[2]; // body cells, header cells
    std::vector<double> natural(column_count, 0.0);
    for (const auto& row : table.rows) {
        OSTREL_TRY_VOID(check_deadline());
        auto& cells = measured.emplace_back(column_count);
        for (std::size_t column = 0; column < column_count; ++column) {
            const TextRun& cell = row.cells[column];
            // A cell too long for one layout takes the whole width (and its row goes cell by cell).
            if (cell.text.size() > kMaxPieceBytes) {
                natural[column] = room;
                continue;
            }
            auto& same_look = plain_cells[row.header ? 1 : 0];
            const auto found = cell.spans.empty() ? same_look.find(cell.text) : same_look.end();
            if (found != same_look.end()) {
                cells[column] = Measured{PANGO_LAYOUT(g_object_ref(found->second.layout)), found->second.width};
            } else {
                PangoLayout* layout =
                    make_layout(cell, row.header ? header_look : cell_look, std::numeric_limits<double>::infinity());
                cells[column] = Measured{layout, layout_width(layout)};
                if (cell.spans.empty())
                    same_look.emplace(cell.text, cells[column]);
            }
            natural[column] = std::max(natural[column], cells[column].width + 2 * kCellPadding + 1);
        }
    }
    table.widths = column_widths(natural, room);

    // Each row laid out at the final widths.
    for (std::size_t row_idx = 0; row_idx < table.rows.size(); ++row_idx) {
        OSTREL_TRY_VOID(check_deadline());
        const LaidTable::Row& row = table.rows[row_idx];
        LaidTable::LaidRow& out = table.laid.emplace_back();
        out.header = row.header;
        for (std::size_t column = 0; column < column_count; ++column) {
            const TextRun& cell = row.cells[column];
            const bool too_long = cell.text.size() > kMaxPieceBytes;
            Measured& one_line = measured[row_idx][column];
            // On one line within its column, left-aligned: laid out at the column's width, the
            // cell would break nowhere and stand where it stands now.
            const double text_room = std::max(table.widths[column] - 2 * kCellPadding, 10.0);
            PangoLayout* layout = nullptr;
            if (one_line.layout != nullptr && one_line.width + 1 <= text_room) {
                layout = std::exchange(one_line.layout, nullptr);
            } else {
                layout = make_layout(too_long ? TextRun{} : cell, row.header ? header_look : cell_look,
                                     table.widths[column] - 2 * kCellPadding);
            }
            out.height = std::max(out.height, too_long ? 2 * m_flow.content_height() : layout_height(layout) + 2 * kCellPadding);
            out.cells.push_back(layout);
        }
    }
    return ok();
}

// The rows of a table drawn on one page since its grid was last drawn: where they begin and where
// each ends.
struct DocumentRenderer::TableGrid {
    double top = 0;
    std::vector<double> row_bottoms;
};

// A row's shading as one rectangle, then its texts; its borders go with the grid of its page
// (draw_table_grid), drawn after every fill of that page as they always were.
void DocumentRenderer::draw_table_row(const LaidTable& table, std::size_t row_idx, bool shaded, TableGrid& grid)
{
    const LaidTable::LaidRow& row = table.laid[row_idx];
    const double top = m_flow.y();
    const double left = m_flow.left();
    m_flow.draw_bars(top, top + row.height);
    if (row.header || shaded) {
        const double total = std::accumulate(table.widths.begin(), table.widths.end(), 0.0);
        set_colour(m_cairo, row.header ? kHeaderBackground : kEvenRowBackground);
        cairo_rectangle(m_cairo, left, top, total, row.height);
        cairo_fill(m_cairo);
    }
    if (grid.row_bottoms.empty())
        grid.top = top;
    grid.row_bottoms.push_back(top + row.height);
    set_colour(m_cairo, Colour{0.1, 0.1, 0.12});
    double x = left;
    for (std::size_t column = 0; column < table.column_count; ++column) {
        cairo_move_to(m_cairo, x + kCellPadding, top + kCellPadding);
        draw_layout(m_cairo, row.cells[column]);
        x += table.widths[column];
    }
    m_flow.advance(row.height);
}

// The borders of the rows drawn since the grid was last drawn, as one stroke of lines: a line above
// the first row and below each, and one down each column's edges. Each cell stroked as a rectangle
// of its own drew the same lines (the inner ones twice) at the cost of a drawing operation a cell,
// which was most of the work of a long table.
void DocumentRenderer::draw_table_grid(const LaidTable& table, TableGrid& grid)
{
    if (grid.row_bottoms.empty())
        return;
    const double left = m_flow.left();
    const double bottom = grid.row_bottoms.back();
    set_colour(m_cairo, kBorderColour);
    cairo_set_line_width(m_cairo, 0.6);
    // Square ends close the corners as the rectangles' joins did.
    cairo_set_line_cap(m_cairo, CAIRO_LINE_CAP_SQUARE);
    const double total = std::accumulate(table.widths.begin(), table.widths.end(), 0.0);
    cairo_move_to(m_cairo, left, grid.top);
    cairo_line_to(m_cairo, left + total, grid.top);
    for (double row_bottom : grid.row_bottoms) {
        cairo_move_to(m_cairo, left, row_bottom);
        cairo_line_to(m_cairo, left + total, row_bottom);
    }
    double x = left;
    for (std::size_t edge = 0; edge <= table.column_count; ++edge) {
        cairo_move_to(m_cairo, x, grid.top);
        cairo_line_to(m_cairo, x, bottom);
        if (edge < table.column_count)
            x += table.widths[edge];
    }
    cairo_stroke(m_cairo);
    cairo_set_line_cap(m_cairo, CAIRO_LINE_CAP_BUTT);
    grid.row_bottoms.clear();
}

// The rows onto the pages: each kept whole on a page, the header again at the top of each new one.
Result<void> DocumentRenderer::flow_table(const LaidTable& table)
{
    const TextLook cell_look{m_style.table_cell_font_size_pt, false, TextAlign::Left, 1.2};
    const auto& laid = table.laid;
    // A header row taller than a page is written cell after cell like such a body row, and not repeated.
    const bool repeated_header = laid.front().header && laid.front().height <= m_flow.content_height();
    const double header_height = repeated_header ? laid.front().height : 0;
    std::size_t body_row = 0;
    TableGrid grid;
    for (std::size_t row_idx = 0; row_idx < laid.size(); ++row_idx) {
        OSTREL_TRY_VOID(check_deadline());
        const auto& row = laid[row_idx];
        if (row_idx == 0 && repeated_header) {
            // The header keeps the first body row with it.
            const double first_body = laid.size() > 1 ? laid[1].height : 0;
            if (row.height + first_body <= m_flow.content_height())
                m_flow.ensure_room(row.height + first_body);
            m_flow.draw_pending_marker(m_flow.y() + m_style.paragraph_font_size_pt, m_context, m_marker_font);
            draw_table_row(table, 0, false, grid);
            continue;
        }
        if (row.height + header_height > m_flow.content_height()) {
            draw_table_grid(table, grid);
            // Taller than a page: cell after cell, each breaking across pages like a paragraph.
            for (const TextRun& cell : table.rows[row_idx].cells) {
                if (cell.text.empty())
                    continue;
                m_flow.add_space(3);
                m_flow.flush_space();
                OSTREL_TRY_VOID(draw_text(cell, cell_look, kCellPadding));
            }
            m_flow.add_space(3);
            m_flow.flush_space();
            ++body_row;
            continue;
        }
        if (m_flow.y() + row.height > m_flow.page_bottom() + 0.01) {
            draw_table_grid(table, grid);
            m_flow.new_page();
            if (repeated_header)
                draw_table_row(table, 0, false, grid);
        }
        m_flow.draw_pending_marker(m_flow.y() + m_style.paragraph_font_size_pt, m_context, m_marker_font);
        draw_table_row(table, row_idx, body_row % 2 == 1, grid);
        ++body_row;
    }
    draw_table_grid(table, grid);
    return ok();
}

} // namespace ostrel::pdf
