#pragma once

// The flow of content down the pages of the PDF surface: a cursor on the current page, the
// containers it sits in (block quotes with their bars, list items waiting for their marker), and
// the drawing of laid-out lines with page breaks between them.

#include <cairo.h>
#include <pango/pango.h>

#include <optional>
#include <string>
#include <vector>

#include "export/pdf_renderer/inline_runs.hpp"
#include "export/pdf_renderer/pdf_style.hpp"

namespace ostrel::pdf {

struct Colour {
    double red = 0, green = 0, blue = 0;
};

// A marker that waits for the first line of its list item (or footnote).
struct PendingMarker {
    std::string text;                // "•", "3.", "[1]"; empty for a task box
    std::optional<bool> task_checked; // a task item's box
    double right_x = 0;              // the marker ends here (left to right)
    // In a right-to-left item the marker stands at the right of the text and begins at left_x.
    bool right_to_left = false;
    double left_x = 0;
};

class PageFlow {
public:
    PageFlow(cairo_t* cairo, const PdfStyle& style);

    cairo_t* cairo() const { return m_cairo; }
    double page_top() const { return m_top; }
    double page_bottom() const { return m_bottom; }
    double content_height() const { return m_bottom - m_top; }
    double y() const { return m_y; }
    bool at_page_top() const { return m_y <= m_top; }

    // The left edge and width of the current container's content.
    double left() const { return m_left + m_indent; }
    double width() const { return m_width - m_indent - m_right_indent; }

    // Containers. Indentation stops growing when the content would get narrower than a quarter of
    // the text width; from there deeper containers draw no bars of their own. A right-to-left list
    // item is indented from the right, where its marker stands.
    void push_indent(double amount, bool quote_bar, bool from_right = false);
    void pop_indent();
    void set_marker(PendingMarker marker) { m_marker = std::move(marker); }
    bool marker_pending() const { return m_marker.has_value(); }
    // A marker for a picture, a table or a rule: drawn at the top of what comes.
    void draw_pending_marker(double baseline, PangoContext* context, const PangoFontDescription* font);

    // Space between blocks: the larger of the two sides wins, none at the top of a page.
    void add_space(double points) { m_pending_space = std::max(m_pending_space, points); }
    void flush_space();
    void drop_space() { m_pending_space = 0; }

    // A new page unless `height` more points fit below the cursor (or the page is still empty).
    void ensure_room(double height);
    void new_page();
    // Moves the cursor down, drawing the quote bars beside the gap.
    void advance(double height);

    struct LineOptions {
        std::optional<Colour> background; // behind each line, across the container's width
        const std::vector<Span>* links = nullptr;
        PangoContext* marker_context = nullptr;
        const PangoFontDescription* marker_font = nullptr;
    };
    // Draws the lines of `layout` (laid out for width(), placed at left() + x_offset), each on the
    // page where it fits.
    void draw_layout(PangoLayout* layout, double x_offset, const LineOptions& options);

    // Moves the cursor down `height` (on a new page when it does not fit), filling the gap with
    // `background` across the container's width.
    void background_gap(double height, const Colour& background);

    // Draws the quote bars for [from, to] of the current page.
    void draw_bars(double from, double to);

private:
    struct Indent {
        double amount = 0;
        bool bar = false;
        double bar_x = 0;
        bool from_right = false;
    };

    // Link annotations over the parts of `line` (its layout's left edge at `x`) that links cover.
    void draw_links(PangoLayoutLine* line, double x, double top, double height, const std::vector<Span>& links);

    cairo_t* m_cairo;
    double m_top;
    double m_bottom;
    double m_left;
    double m_width;
    double m_y;
    double m_indent = 0;
    double m_right_indent = 0;
    double m_pending_space = 0;
    std::vector<Indent> m_indents;
    std::optional<PendingMarker> m_marker;
};

// Sets Cairo's source colour.
void set_colour(cairo_t* cairo, const Colour& colour);

} // namespace ostrel::pdf
