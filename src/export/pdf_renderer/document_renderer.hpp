#pragma once

// The layout of one document: a walk over its blocks in document order with a stack of the open
// containers (block quotes, lists, items), never recursion, so any nesting depth is laid out in
// constant stack. Each block is laid out with Pango and drawn line by line through PageFlow.
//
// Rules of the layout: a heading stays on the page of the block after it; lines of a paragraph,
// a code block or a table cell break across pages, table rows do not (the header row comes again
// on the new page); a picture is scaled down to the text width and the page height, its
// description below it as a caption. Code blocks and code spans are set in the code face.
//
// Bounds: a run of text with no break opportunity for more than a line's worth of characters gets
// one at every character from there (see long_runs.hpp), so no line costs more than its own
// characters, and a long text is laid out in pieces; the deadline is looked at before each block,
// each piece and each table row.

#include <cairo.h>
#include <pango/pango.h>

#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "export/pdf_renderer/font_family.hpp"
#include "export/pdf_renderer/inline_runs.hpp"
#include "export/pdf_renderer/page_flow.hpp"
#include "export/pdf_renderer/pictures.hpp"
#include "export/pdf_renderer/render_request.hpp"

namespace ostrel::pdf {

struct TextLook {
    double size_pt = 11.0;
    bool bold = false;
    TextAlign align = TextAlign::Left;
    double line_spacing = 1.25;
    std::optional<Colour> colour;
    bool code = false; // the whole text in the code face
};

class DocumentRenderer {
public:
    DocumentRenderer(const RenderRequest& request, const FontFamily& family, cairo_t* cairo, PangoContext* context,
                     std::map<std::string, PictureHeader> pictures);
    ~DocumentRenderer();

    Result<void> run();

    // The characters the layout met that no font has, in code point order.
    const std::set<char32_t>& missing_characters() const { return m_missing; }

private:
    struct Frame {
        markdown::NodeKind kind = markdown::NodeKind::Document;
        markdown::NodeIndex end = 0;
        bool ordered = false;
        bool tight = false;
        std::uint32_t next_number = 1;
    };

    void enter_container(const markdown::Node& node, std::vector<Frame>& frames);
    void leave_container(const Frame& frame);

    Result<void> paragraph(const markdown::Node& node, bool tight);
    Result<void> heading(const markdown::Node& node);
    // The height of the first piece of the block after `heading` that the heading is kept with.
    double start_of_next_block(const markdown::Node& heading) const;
    Result<void> code_block(std::string_view code);
    Result<void> html_block(const markdown::Node& node);
    void rule();
    Result<void> table(const markdown::Node& node);
    // The steps of a table (table_renderer.cpp): laid out at its column widths, a row drawn, the
    // rows flowed onto the pages.
    struct LaidTable;
    Result<void> lay_out_table(const markdown::Node& node, LaidTable& table) const;
    struct TableGrid;
    void draw_table_row(const LaidTable& table, std::size_t row_idx, bool shaded, TableGrid& grid);
    void draw_table_grid(const LaidTable& table, TableGrid& grid);
    Result<void> flow_table(const LaidTable& table);
    Result<void> picture(const PictureRun& run);
    Result<void> draw_runs(const std::vector<InlineRun>& runs, const TextLook& look);
    // Lays out and draws `run` in pieces (layout_pieces), the deadline looked at before each.
    Result<void> draw_text(const TextRun& run, const TextLook& look, double x_offset = 0);

    // A layout of `run` wrapped at `width` points; an infinite width lays it out on one line.
    PangoLayout* make_layout(const TextRun& run, const TextLook& look, double width) const;
    PangoFontDescription* font(double size_pt, bool bold, bool code = false) const;
    // Notes the characters of `layout` that no font has and draws each as its font's missing-glyph
    // box.
    void box_missing_characters(PangoLayout* layout) const;
    Result<void> check_deadline() const;
    PageFlow::LineOptions line_options(const std::vector<Span>* links) const;
    std::string bullet(int depth) const;

    const RenderRequest& m_request;
    const PdfStyle& m_style;
    const markdown::Document& m_document;
    const FontFamily& m_family;
    cairo_t* m_cairo;
    PangoContext* m_context;
    PageFlow m_flow;
    std::unordered_set<std::string> m_allowed;
    std::map<std::string, PictureHeader> m_pictures;
    PangoFontDescription* m_marker_font = nullptr;
    std::vector<std::string> m_bullets;
    mutable std::set<char32_t> m_missing;
};

} // namespace ostrel::pdf
