/*
 * Lays content onto PDF pages through Cairo: a cursor, m_y, moves down in points while text lines,
 * quote bars, markers and links are drawn at it. Containers are a stack of indents whose totals
 * narrow the drawing area, so each push needs its pop. For a line of text, room is made first,
 * possibly on a new page, then the layers are painted, and only then does the cursor move. Indents
 * and a waiting marker outlive a page break, so a container goes on overleaf.
 */
#include "export/pdf_renderer/page_flow.hpp"
#include "export/pdf_renderer/right_to_left_text.hpp"

#include <pango/pangocairo.h>

#include <algorithm>

namespace ostrel::pdf {

namespace {

constexpr double kPointsPerMillimetre = 72.0 / 25.4;
constexpr Colour kQuoteBar{0.82, 0.84, 0.87};
constexpr double kQuoteBarWidth = 3.0;

double to_points(int pango_units) { return static_cast<double>(pango_units) / PANGO_SCALE; }

// A link target Cairo may write into the PDF: web and mail addresses only.
bool linkable(const std::string& uri)
{
    return uri.starts_with("http://") || uri.starts_with("https://") || uri.starts_with("mailto:");
}

// Quotes a URI for Cairo's tag attributes, where a bare quote would end the value early: a'b
// becomes 'a\'b'.
std::string quoted_uri(const std::string& uri)
{
    std::string out = "'";
    for (char c : uri) {
        if (c == '\'' || c == '\\')
            out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('\'');
    return out;
}

} // namespace

void set_colour(cairo_t* cairo, const Colour& colour) { cairo_set_source_rgb(cairo, colour.red, colour.green, colour.blue); }

PageFlow::PageFlow(cairo_t* cairo, const PdfStyle& style)
    : m_cairo(cairo),
      m_top(style.margin_top_mm * kPointsPerMillimetre),
      m_bottom(style.page_height_pt - style.margin_bottom_mm * kPointsPerMillimetre),
      m_left(style.margin_left_mm * kPointsPerMillimetre),
      m_width(style.page_width_pt - (style.margin_left_mm + style.margin_right_mm) * kPointsPerMillimetre),
      m_y(m_top)
{
}

void PageFlow::push_indent(double amount, bool quote_bar, bool from_right)
{
    // In a text width of 400 the two indents together stop at 300: with 280 used, a push of 30
    // gets 20, and the next gets 0.
    const double room = std::max(0.0, m_width * 0.75 - m_indent - m_right_indent);
    // left() is read before the amount is added, so the bar stands at the container's outer edge.
    // The cut-down amount is what gets stored, so pop_indent takes back exactly what was added.
    Indent indent{std::min(amount, room), false, left(), from_right};
    indent.bar = !from_right && quote_bar && indent.amount >= kQuoteBarWidth * 2;
    (from_right ? m_right_indent : m_indent) += indent.amount;
    m_indents.push_back(indent);
}

void PageFlow::pop_indent()
{
    if (m_indents.empty())
        return;
    (m_indents.back().from_right ? m_right_indent : m_indent) -= m_indents.back().amount;
    m_indents.pop_back();
}

void PageFlow::flush_space()
{
    if (!at_page_top() && m_pending_space > 0) {
        // A gap that would reach the bottom is swallowed by the page break and not carried over to
        // the next page.
        if (m_y + m_pending_space >= m_bottom)
            new_page();
        else
            advance(m_pending_space);
    }
    m_pending_space = 0;
}

void PageFlow::ensure_room(double height)
{
    // The 0.01 absorbs rounding in summed heights. At the top of a page there is no break, so a
    // line taller than the page leaves no blank page before it.
    if (!at_page_top() && m_y + height > m_bottom + 0.01)
        new_page();
}

void PageFlow::new_page()
{
    cairo_show_page(m_cairo);
    m_y = m_top;
}

void PageFlow::advance(double height)
{
    draw_bars(m_y, m_y + height);
    m_y += height;
}

void PageFlow::background_gap(double height, const Colour& background)
{
    ensure_room(height);
    set_colour(m_cairo, background);
    cairo_rectangle(m_cairo, left(), m_y, width(), height);
    cairo_fill(m_cairo);
    advance(height);
}

void PageFlow::draw_bars(double from, double to)
{
    if (to <= from)
        return;
    bool any = false;
    for (const auto& indent : m_indents)
        if (indent.bar) {
            cairo_rectangle(m_cairo, indent.bar_x, from, kQuoteBarWidth, to - from);
            any = true;
        }
    if (any) {
        set_colour(m_cairo, kQuoteBar);
        cairo_fill(m_cairo);
    }
}

void PageFlow::draw_pending_marker(double baseline, PangoContext* context, const PangoFontDescription* font)
{
    if (!m_marker)
        return;
    const PendingMarker marker = std::move(*m_marker);
    // Moving the value out leaves the optional engaged; without the reset the marker would be
    // drawn again on the next line.
    m_marker.reset();
    if (marker.task_checked) {
        // A task item's box, its size from the text around it.
        const double size = pango_font_description_get_size(font) / static_cast<double>(PANGO_SCALE) * 0.8;
        const double x = marker.right_to_left ? marker.left_x : marker.right_x - size;
        // At 11 points the box is 8.8 high; on a baseline of 100 it runs from 92.08 to 100.88, a
        // little below the baseline.
        const double top = baseline - size * 0.9;
        cairo_set_line_width(m_cairo, 0.8);
        set_colour(m_cairo, Colour{0.25, 0.25, 0.28});
        cairo_rectangle(m_cairo, x, top, size, size);
        cairo_stroke(m_cairo);
        if (*marker.task_checked) {
            cairo_set_line_width(m_cairo, 1.2);
            cairo_move_to(m_cairo, x + size * 0.2, top + size * 0.55);
            cairo_line_to(m_cairo, x + size * 0.42, top + size * 0.78);
            cairo_line_to(m_cairo, x + size * 0.82, top + size * 0.22);
            cairo_stroke(m_cairo);
        }
        return;
    }
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, marker.text.c_str(), static_cast<int>(marker.text.size()));
    int width = 0;
    int height = 0;
    pango_layout_get_size(layout, &width, &height);
    set_colour(m_cairo, Colour{0.1, 0.1, 0.12});
    draw_layout_line(m_cairo, pango_layout_get_line_readonly(layout, 0),
                     marker.right_to_left ? marker.left_x : marker.right_x - to_points(width), baseline);
    g_object_unref(layout);
}

void PageFlow::draw_layout(PangoLayout* layout, double x_offset, const LineOptions& options)
{
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        const double height = to_points(logical.height);
        // Pango counts the baseline from the layout's top; taking off the line's top leaves the
        // offset within the line, such as 30 - 20 = 10, which holds on any page.
        const double baseline_offset = to_points(pango_layout_iter_get_baseline(iter) - logical.y);
        ensure_room(height);
        const double top = m_y;
        const double x = left() + x_offset;
        if (options.background) {
            set_colour(m_cairo, *options.background);
            cairo_rectangle(m_cairo, left(), top, width(), height);
            cairo_fill(m_cairo);
        }
        draw_bars(top, top + height);
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
        if (m_marker && options.marker_context != nullptr)
            draw_pending_marker(top + baseline_offset, options.marker_context, options.marker_font);
        // Background, bars and marker each change the source colour, so it is set again for every
        // line.
        set_colour(m_cairo, Colour{0.1, 0.1, 0.12});
        draw_layout_line(m_cairo, line, x + to_points(logical.x), top + baseline_offset);
        if (options.links != nullptr && !options.links->empty())
            draw_links(line, x, top, height, *options.links);
        // Set directly: advance would paint the bars a second time.
        m_y = top + height;
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
}

void PageFlow::draw_links(PangoLayoutLine* line, double x, double top, double height,
                          const std::vector<Span>& links)
{
    const int line_start = line->start_index;
    const int line_end = line->start_index + line->length;
    for (const auto& span : links) {
        if (span.kind != SpanKind::Link || !linkable(span.uri))
            continue;
        // Span and line positions are byte indexes. A link over 30 to 55 on a line of 10 to 40 is
        // cut to 30 to 40, and the next line takes the rest.
        const int start = std::max(line_start, static_cast<int>(span.start));
        const int end = std::min(line_end, static_cast<int>(span.end));
        if (start >= end)
            continue;
        int* ranges = nullptr;
        int range_count = 0;
        // With mixed text directions one stretch can cover several separate x ranges, each given
        // as a pair; the array is the caller's to free.
        pango_layout_line_get_x_ranges(line, start, end, &ranges, &range_count);
        for (int range_idx = 0; range_idx < range_count; ++range_idx) {
            const double from = x + to_points(ranges[2 * range_idx]);
            const double to = x + to_points(ranges[2 * range_idx + 1]);
            if (to <= from)
                continue;
            const std::string attributes =
                str_cat("rect=[", from, " ", top, " ", to - from, " ", height, "] uri=", quoted_uri(span.uri));
            cairo_tag_begin(m_cairo, CAIRO_TAG_LINK, attributes.c_str());
            cairo_tag_end(m_cairo, CAIRO_TAG_LINK);
        }
        g_free(ranges);
    }
}

} // namespace ostrel::pdf
