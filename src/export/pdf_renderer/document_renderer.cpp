/*
 * Turns a parsed document into drawing calls on one cairo context, block after block. run() walks
 * the flat node array by index: containers go on a stack of frames that set indents and markers,
 * and the other blocks go to a method each. Inline content passes from inline_runs through
 * draw_runs, which sends text to draw_text and make_layout and pictures to picture(). These steps
 * share m_flow, which holds the position, the indents and the list marker still waiting to be
 * drawn, so their order matters. A passed deadline or a picture that fails to load travels up as a
 * failed Result and ends the walk at once.
 */
#include "export/pdf_renderer/document_renderer.hpp"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "export/pdf_renderer/html_text.hpp"
#include "export/pdf_renderer/long_runs.hpp"

namespace ostrel::pdf {

namespace {

// True when the first letter of `text` is of a script written from right to left (Hebrew, Arabic,
// Syriac, Thaana, N'Ko and their neighbours and presentation forms), as a paragraph's direction is
// told from its first strong character.
bool begins_right_to_left(std::string_view text)
{
    // Steps by whole characters, so the text must be valid UTF-8. Digits, spaces and punctuation
    // outside the ranges below decide nothing: "1. " before a Hebrew letter still gives true, and
    // "1. A" gives false at the "A".
    for (const char* at = text.data(); at < text.data() + text.size(); at = g_utf8_next_char(at)) {
        const gunichar c = g_utf8_get_char(at);
        if ((c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
            (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF))
            return true;
        // Must come after the range test, since Hebrew and Arabic letters are alphabetic too and
        // would end the search with false here.
        if (g_unichar_isalpha(c))
            return false;
    }
    // Empty text, or text with no letter at all, reads from the left.
    return false;
}

using markdown::Node;
using markdown::NodeIndex;
using markdown::NodeKind;

// Colour channels run from 0 to 1, as cairo takes them; pango_colour converts them where Pango
// needs them. The lengths below are in points.
constexpr Colour kCodeBackground{0.965, 0.973, 0.980};
constexpr Colour kRuleColour{0.82, 0.84, 0.87};
constexpr Colour kLinkColour{0.035, 0.412, 0.855};
constexpr Colour kMutedColour{0.40, 0.42, 0.46};
constexpr double kQuoteIndent = 14.0;
constexpr double kListIndent = 20.0;
constexpr double kMarkerGap = 5.0;
constexpr double kCodePadding = 6.0;
// A picture's pixels at 96 to the inch, as a browser shows them.
constexpr double kPointsPerPixel = 0.75;

// Pango's channels are 16 bits wide, so 1.0 becomes 65535 and 0.5 becomes 32768. Channels must lie
// between 0 and 1, or the cast wraps.
guint16 pango_colour(double channel) { return static_cast<guint16>(std::lround(channel * 65535.0)); }

// Pango counts in 1024ths of a point: 11 points become 11264. Sizes that come back from Pango are
// divided by PANGO_SCALE again.
int to_pango(double points) { return static_cast<int>(std::lround(points * PANGO_SCALE)); }

PangoAlignment pango_alignment(TextAlign align)
{
    switch (align) {
    case TextAlign::Center:
        return PANGO_ALIGN_CENTER;
    case TextAlign::Right:
        return PANGO_ALIGN_RIGHT;
    // Justified text lands here as well: Pango has no such alignment, so make_layout switches
    // justification on separately, and a paragraph's last line stays at the left.
    default:
        return PANGO_ALIGN_LEFT;
    }
}

// The span's offsets are bytes into the layout's text, the end exclusive, as Pango counts them.
// The list takes ownership of the attribute, so callers must not free it or insert it twice.
void add_attribute(PangoAttrList* list, PangoAttribute* attribute, const Span& span)
{
    attribute->start_index = static_cast<guint>(span.start);
    attribute->end_index = static_cast<guint>(span.end);
    pango_attr_list_insert(list, attribute);
}

// For text that does not come from inline_runs (captions, code, the text of HTML blocks): it is
// made valid UTF-8 first, as Pango requires, and carries no spans, so it has no links and no
// emphasis.
TextRun plain_run(std::string text) { return TextRun{valid_utf8(text), {}}; }

} // namespace

// The request, its style and document, and the family are held by reference, and the cairo and
// Pango contexts as plain pointers without a reference of their own, so all of them must outlive
// the renderer. The picture headers are moved in and belong to it.
DocumentRenderer::DocumentRenderer(const RenderRequest& request, const FontFamily& family, cairo_t* cairo,
                                   PangoContext* context, std::map<std::string, PictureHeader> pictures)
    : m_request(request),
      m_style(*request.style),
      m_document(*request.document),
      m_family(family),
      m_cairo(cairo),
      m_context(context),
      m_flow(cairo, *request.style),
      m_allowed(request.allowed_pictures.begin(), request.allowed_pictures.end()),
      m_pictures(std::move(pictures))
{
    // Must be set before the loop below, which tests the bullets in this very font. The renderer
    // owns it until its destructor; line_options only lends it out.
    m_marker_font = font(m_style.paragraph_font_size_pt, false);
    // Bullets by depth; a family without the character gets a hyphen rather than a box.
    for (const char* candidate : {"\u2022", "\u25E6", "\u25AA"}) {
        PangoLayout* probe = pango_layout_new(m_context);
        pango_layout_set_font_description(probe, m_marker_font);
        pango_layout_set_text(probe, candidate, -1);
        m_bullets.emplace_back(pango_layout_get_unknown_glyphs_count(probe) == 0 ? candidate : "-");
        g_object_unref(probe);
    }
}

DocumentRenderer::~DocumentRenderer() { pango_font_description_free(m_marker_font); }

// The caller owns the description and must free it.
PangoFontDescription* DocumentRenderer::font(double size_pt, bool bold, bool code) const
{
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description,
                                      (code ? m_family.code_family_name() : m_family.family_name()).c_str());
    pango_font_description_set_size(description, to_pango(size_pt));
    pango_font_description_set_weight(description, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    return description;
}

PageFlow::LineOptions DocumentRenderer::line_options(const std::vector<Span>* links) const
{
    PageFlow::LineOptions options;
    // Only the pointer is kept in the options, so the vector must live until the drawing call is
    // over; null means the text has no links.
    options.links = links;
    options.marker_context = m_context;
    options.marker_font = m_marker_font;
    return options;
}

std::string DocumentRenderer::bullet(int depth) const
{
    // Depth 0 is the outermost list. With three bullets, depth 3 gives 3 % 3 = 0 and starts again
    // with the first. A negative depth, from an item outside any list, counts as 0. The
    // constructor adds one entry per candidate, so the modulus is not zero.
    return m_bullets[static_cast<std::size_t>(std::max(0, depth)) % m_bullets.size()];
}

// The caller owns the layout and must unref it. Text, width, font and attributes are all settled
// here, since box_missing_characters changes the finished glyphs at the end.
PangoLayout* DocumentRenderer::make_layout(const TextRun& given, const TextLook& look, double width) const
{
    const TextRun run = break_long_runs(given);
    PangoLayout* layout = pango_layout_new(m_context);
    PangoFontDescription* description = font(look.size_pt, look.bold, look.code);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    // To Pango a negative width means no wrapping at all. The floor of 10 points keeps text
    // wrapped where deep nesting leaves no room: a width of -4 becomes 10 instead of one endless
    // line.
    pango_layout_set_width(layout, std::isinf(width) ? -1 : to_pango(std::max(width, 10.0)));
    // Breaks between words, and inside a word only when the word alone is wider than the line.
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(layout, pango_alignment(look.align));
    pango_layout_set_justify(layout, look.align == TextAlign::Justify);
    pango_layout_set_line_spacing(layout, static_cast<float>(look.line_spacing));
    pango_layout_set_text(layout, run.text.c_str(), static_cast<int>(run.text.size()));

    PangoAttrList* attributes = pango_attr_list_new();
    // The colour of the whole text goes in before the spans. Where two attributes of one type
    // overlap, Pango lets the later one win, so a link keeps its own colour inside coloured text.
    if (look.colour) {
        Span whole{SpanKind::Bold, 0, run.text.size(), {}};
        add_attribute(attributes,
                      pango_attr_foreground_new(pango_colour(look.colour->red), pango_colour(look.colour->green),
                                                pango_colour(look.colour->blue)),
                      whole);
    }
    // Spans may overlap: attributes of different types add up, so bold inside a link is bold,
    // coloured and underlined.
    for (const auto& span : run.spans) {
        switch (span.kind) {
        case SpanKind::Bold:
            add_attribute(attributes, pango_attr_weight_new(PANGO_WEIGHT_BOLD), span);
            break;
        case SpanKind::Italic:
            // Upright where the family has no italic face: no slanted imitation.
            if (m_family.has_italic())
                add_attribute(attributes, pango_attr_style_new(PANGO_STYLE_ITALIC), span);
            break;
        case SpanKind::Strike:
            add_attribute(attributes, pango_attr_strikethrough_new(TRUE), span);
            break;
        case SpanKind::Code:
            add_attribute(attributes, pango_attr_family_new(m_family.code_family_name().c_str()), span);
            add_attribute(attributes,
                          pango_attr_background_new(pango_colour(0.92), pango_colour(0.93), pango_colour(0.95)), span);
            add_attribute(attributes, pango_attr_scale_new(0.9), span);
            break;
        case SpanKind::Link:
            add_attribute(attributes,
                          pango_attr_foreground_new(pango_colour(kLinkColour.red), pango_colour(kLinkColour.green),
                                                    pango_colour(kLinkColour.blue)),
                          span);
            add_attribute(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), span);
            break;
        // The rise is measured from the full text size, not the reduced one: at 11 points the
        // characters are 8.25 points high and stand 3.85 points above the baseline.
        case SpanKind::Raised:
            add_attribute(attributes, pango_attr_scale_new(0.75), span);
            add_attribute(attributes, pango_attr_rise_new(to_pango(look.size_pt * 0.35)), span);
            break;
        }
    }
    pango_layout_set_attributes(layout, attributes);
    // The layout holds its own reference to the list, so this one is given back.
    pango_attr_list_unref(attributes);
    // Asking for the count makes Pango lay the text out, so it has to come after the attributes,
    // which choose the fonts.
    if (pango_layout_get_unknown_glyphs_count(layout) > 0)
        box_missing_characters(layout);
    return layout;
}

// Works on the layout's own glyphs in place. Any later change to its text, font, width or
// attributes makes Pango lay it out anew and brings the unknown glyphs back. The glyph's width is
// left as it was, so line breaks do not move.
void DocumentRenderer::box_missing_characters(PangoLayout* layout) const
{
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        PangoLayoutRun* run = pango_layout_iter_get_run(iter);
        // Pango ends each line with a null run. In a do-while loop, continue jumps to the
        // condition, so the iterator still moves on.
        if (run == nullptr)
            continue;
        for (int glyph_idx = 0; glyph_idx < run->glyphs->num_glyphs; ++glyph_idx) {
            // A glyph no font has carries its character's code point under the unknown flag.
            PangoGlyph& glyph = run->glyphs->glyphs[glyph_idx].glyph;
            if ((glyph & PANGO_GLYPH_UNKNOWN_FLAG) == 0)
                continue;
            // Controls and format characters are no letters to draw.
            const auto character = static_cast<gunichar>(glyph & ~PANGO_GLYPH_UNKNOWN_FLAG);
            const GUnicodeType type = g_unichar_type(character);
            if (type == G_UNICODE_CONTROL || type == G_UNICODE_FORMAT || g_unichar_isspace(character))
                continue;
            // Measuring layouts come through here as well as drawn ones, so one character may be
            // noted several times; the set keeps it once. It is mutable because the layout methods
            // are const.
            m_missing.insert(static_cast<char32_t>(character));
            // Pango would draw a box with the code point's hexadecimal digits in it, which a reader
            // of the PDF's text would take for text; the font's own missing-glyph shape (glyph 0, a
            // box in the fonts the export uses) takes the same room and adds no letters.
            glyph = 0;
        }
    } while (pango_layout_iter_next_run(iter));
    pango_layout_iter_free(iter);
}

// The deadline is a fixed point on the steady clock, so changes to the system time do not shift
// it; the number of seconds serves the message alone.
Result<void> DocumentRenderer::check_deadline() const
{
    if (std::chrono::steady_clock::now() < m_request.deadline)
        return ok();
    return fail("the export took longer than the ", m_request.time_limit_seconds,
                " seconds an export may take, and was stopped");
}

Result<void> DocumentRenderer::draw_text(const TextRun& run, const TextLook& look, double x_offset)
{
    for (const TextRun& piece : layout_pieces(run)) {
        // Looked at before the layout is made, so a failure here leaves nothing to release.
        OSTREL_TRY_VOID(check_deadline());
        // The links are placed by the offsets of the text as laid out, break opportunities included.
        const TextRun broken = break_long_runs(piece);
        // The offset moves the text in from the left and is taken off the width, so the right edge
        // stays where it is.
        PangoLayout* layout = make_layout(broken, look, m_flow.width() - x_offset);
        m_flow.draw_layout(layout, x_offset, line_options(&broken.spans));
        g_object_unref(layout);
    }
    return ok();
}

Result<void> DocumentRenderer::draw_runs(const std::vector<InlineRun>& runs, const TextLook& look)
{
    // A picture in the middle of a paragraph splits it: the text before it, the picture and the
    // text after it are drawn one below the other.
    for (const auto& run : runs) {
        if (const auto* text = std::get_if<TextRun>(&run))
            OSTREL_TRY_VOID(draw_text(*text, look));
        else
            OSTREL_TRY_VOID(picture(std::get<PictureRun>(run)));
    }
    return ok();
}

Result<void> DocumentRenderer::paragraph(const Node& node, bool tight)
{
    // The same space is asked for above and below: 2 points in an item of a tight list, 7
    // elsewhere.
    const double space = tight ? 2.0 : 7.0;
    m_flow.add_space(space);
    m_flow.flush_space();
    const auto runs = inline_runs(m_document, node, InlineOptions{m_request.source, &m_allowed, true});
    OSTREL_TRY_VOID(draw_runs(runs, TextLook{m_style.paragraph_font_size_pt}));
    m_flow.add_space(space);
    return ok();
}

Result<void> DocumentRenderer::heading(const Node& node)
{
    // The clamp keeps the index within the six heading styles: level 0 takes the first and level 9
    // the sixth.
    const auto& heading_style = m_style.headings[std::clamp<int>(node.level, 1, 6) - 1];
    const TextLook look{heading_style.font_size_pt, heading_style.bold, heading_style.align, 1.15};
    m_flow.add_space(heading_style.font_size_pt * 0.9);
    m_flow.flush_space();
    auto runs = inline_runs(m_document, node, InlineOptions{m_request.source, &m_allowed, true});
    // Kept with the next block: the heading and the start of what follows go on one page.
    double height = 0;
    for (const auto& run : runs)
        if (const auto* text = std::get_if<TextRun>(&run)) {
            // A heading too long for one layout is taller than any page anyway.
            if (text->text.size() > kMaxPieceBytes) {
                // A full page of height makes the test further down fail, so no room is asked for
                // and the heading starts where it stands.
                height = m_flow.content_height();
                break;
            }
            // Measured with the look and width it is drawn with later; a difference would make the
            // room asked for wrong. The layout is dropped again, as draw_runs makes its own.
            PangoLayout* layout = make_layout(*text, look, m_flow.width());
            int width = 0;
            int layout_height = 0;
            pango_layout_get_size(layout, &width, &layout_height);
            height += static_cast<double>(layout_height) / PANGO_SCALE;
            g_object_unref(layout);
        }
    const double following = start_of_next_block(node);
    // Heading and following block are kept together only when they fill less than nine tenths of a
    // page: with 700 points of content height, below 630. Beyond that, moving to a new page would
    // gain little.
    if (height + following < m_flow.content_height() * 0.9)
        m_flow.ensure_room(height + 4 + following);
    OSTREL_TRY_VOID(draw_runs(runs, look));
    if (node.level <= 2) {
        // A hairline under the two top levels, as the HTML export draws it.
        m_flow.advance(2);
        set_colour(m_cairo, kRuleColour);
        cairo_set_line_width(m_cairo, 0.6);
        cairo_move_to(m_cairo, m_flow.left(), m_flow.y());
        cairo_line_to(m_cairo, m_flow.left() + m_flow.width(), m_flow.y());
        cairo_stroke(m_cairo);
    }
    m_flow.add_space(4);
    return ok();
}

double DocumentRenderer::start_of_next_block(const Node& heading) const
{
    // Two lines and the space above a paragraph: at 11 points, 11 * 1.25 * 2 + 7 = 34.5.
    const double two_lines = m_style.paragraph_font_size_pt * 1.25 * 2 + 7;
    // The first block after the heading, inside whatever containers open there.
    NodeIndex index = heading.subtree_end;
    const auto nodes = m_document.nodes();
    while (index < nodes.size() && (nodes[index].kind == NodeKind::BlockQuote || nodes[index].kind == NodeKind::List ||
                                    nodes[index].kind == NodeKind::Item))
        ++index;
    // A heading that ends the document has nothing to be kept with.
    if (index >= nodes.size())
        return 0;
    const Node& next = nodes[index];
    switch (next.kind) {
    case NodeKind::Paragraph: {
        // A paragraph that opens with a picture: the picture as it will be drawn.
        if (next.first_child == markdown::kNoNode)
            return two_lines;
        const Node& first = m_document.node(next.first_child);
        // The picture counts only when it is both allowed and has a header, as otherwise no
        // picture would be drawn at its full height.
        const auto picture = first.kind == NodeKind::Image && m_allowed.contains(first.destination)
                                 ? m_pictures.find(first.destination)
                                 : m_pictures.end();
        if (picture == m_pictures.end())
            return two_lines;
        const double natural_width = picture->second.width * kPointsPerPixel;
        const double natural_height = picture->second.height * kPointsPerPixel;
        // An 800 by 600 pixel picture is 600 by 450 points; in a text width of 450 the scale is
        // 0.75 and the height 337.5. The 12 points and the caption line are added to that.
        const double scale = std::min({1.0, m_flow.width() / natural_width, m_flow.content_height() / natural_height});
        return natural_height * scale + 12 + m_style.caption_font_size_pt * 1.5;
    }
    case NodeKind::Table:
        // The header row and the first row.
        return 2 * (m_style.table_cell_font_size_pt * 1.5 + 9) + 8;
    case NodeKind::CodeBlock:
        // Padding above and below, two lines and the space before the block: at 10 points, 12 + 30
        // + 8 = 50.
        return 2 * kCodePadding + 2 * m_style.code_block_font_size_pt * 1.5 + 8;
    default:
        return two_lines;
    }
}

Result<void> DocumentRenderer::code_block(std::string_view code)
{
    // Removes the newline that ends the last line, which would otherwise show as an empty line.
    // Only one goes, so blank lines the writer left at the end stay.
    if (code.ends_with('\n'))
        code.remove_suffix(1);
    m_flow.add_space(8);
    m_flow.flush_space();
    TextLook look{m_style.code_block_font_size_pt, false, TextAlign::Left, 1.2};
    look.code = true;
    // The strip above the code, and its twin after the loop, have the colour of the lines' own
    // background, so that the block reads as one panel.
    m_flow.background_gap(kCodePadding, kCodeBackground);
    PageFlow::LineOptions options = line_options(nullptr);
    options.background = kCodeBackground;
    for (const TextRun& piece : layout_pieces(plain_run(std::string(code)))) {
        OSTREL_TRY_VOID(check_deadline());
        // The padding comes off both sides: the text starts 6 points in and its width is 12 points
        // less.
        PangoLayout* layout = make_layout(piece, look, m_flow.width() - 2 * kCodePadding);
        m_flow.draw_layout(layout, kCodePadding, options);
        g_object_unref(layout);
    }
    m_flow.background_gap(kCodePadding, kCodeBackground);
    m_flow.add_space(8);
    return ok();
}

Result<void> DocumentRenderer::html_block(const Node& node)
{
    const std::string text = html_to_text(node.text, HtmlContext::Block);
    // Returns before any space is added, so a block that yields no text leaves no gap on the page.
    if (text.empty())
        return ok();
    m_flow.add_space(7);
    m_flow.flush_space();
    OSTREL_TRY_VOID(draw_text(plain_run(text), TextLook{m_style.paragraph_font_size_pt}));
    m_flow.add_space(7);
    return ok();
}

void DocumentRenderer::rule()
{
    m_flow.add_space(10);
    m_flow.flush_space();
    // The line is stroked 1 point down in the 2 points reserved here, which advance(2) then uses
    // up.
    m_flow.ensure_room(2);
    // An item that opens with a rule has no text line to carry its marker, so the marker is drawn
    // here, one paragraph font size below the rule's top.
    m_flow.draw_pending_marker(m_flow.y() + m_style.paragraph_font_size_pt, m_context, m_marker_font);
    set_colour(m_cairo, kRuleColour);
    cairo_set_line_width(m_cairo, 0.8);
    cairo_move_to(m_cairo, m_flow.left(), m_flow.y() + 1);
    cairo_line_to(m_cairo, m_flow.left() + m_flow.width(), m_flow.y() + 1);
    cairo_stroke(m_cairo);
    m_flow.advance(2);
    m_flow.add_space(10);
}

Result<void> DocumentRenderer::picture(const PictureRun& run)
{
    const auto found = m_pictures.find(run.path);
    if (found == m_pictures.end())
        return ok(); // every allowed picture was read before the layout began
    const PictureHeader& header = found->second;
    PangoLayout* caption = nullptr;
    double caption_height = 0;
    // The caption is measured before the picture is scaled, because its height comes off the room
    // the picture may take.
    if (!run.caption.empty()) {
        caption = make_layout(plain_run(run.caption),
                              TextLook{m_style.caption_font_size_pt, false, TextAlign::Center, 1.2, kMutedColour},
                              m_flow.width());
        int width = 0;
        int height = 0;
        pango_layout_get_size(caption, &width, &height);
        caption_height = static_cast<double>(height) / PANGO_SCALE + 3;
    }
    const double natural_width = header.width * kPointsPerPixel;
    const double natural_height = header.height * kPointsPerPixel;
    // The caption takes at most a third of the page from the picture: with 700 points of height, a
    // 300 point caption counts as 233. A longer one runs on past the room reserved.
    const double room_height = std::max(20.0, m_flow.content_height() - std::min(caption_height, m_flow.content_height() / 3));
    // The factor 1.0 means a picture is only ever shrunk. 1600 by 1200 pixels are 1200 by 900
    // points; with a width of 450 and 670 points of room the scale is 0.375, giving 450 by 337.5.
    const double scale = std::min({1.0, m_flow.width() / natural_width, room_height / natural_height});
    const double width = natural_width * scale;
    const double height = natural_height * scale;

    m_flow.add_space(6);
    m_flow.flush_space();
    m_flow.ensure_room(height + std::min(caption_height, m_flow.content_height() / 3));
    auto surface = load_picture(run.path, header);
    if (!surface) {
        // The caption layout already exists at this point and must be released on this way out
        // too.
        if (caption != nullptr)
            g_object_unref(caption);
        return fail(surface.error());
    }
    m_flow.draw_pending_marker(m_flow.y() + m_style.paragraph_font_size_pt, m_context, m_marker_font);
    // The picture is painted straight through cairo and not by draw_layout, so the bars beside it
    // are asked for over its whole height.
    m_flow.draw_bars(m_flow.y(), m_flow.y() + height);
    const double x = m_flow.left() + (m_flow.width() - width) / 2;
    // Between save and restore one unit is one picture pixel. The restore is needed, or the shift
    // and scale would carry over to all later drawing.
    cairo_save(m_cairo);
    cairo_translate(m_cairo, x, m_flow.y());
    cairo_scale(m_cairo, width / header.width, height / header.height);
    cairo_set_source_surface(m_cairo, surface->get(), 0, 0);
    cairo_paint(m_cairo);
    cairo_restore(m_cairo);
    m_flow.advance(height);
    if (caption != nullptr) {
        m_flow.advance(3);
        m_flow.draw_layout(caption, 0, line_options(nullptr));
        g_object_unref(caption);
    }
    m_flow.add_space(6);
    return ok();
}

void DocumentRenderer::enter_container(const Node& node, std::vector<Frame>& frames)
{
    Frame frame{node.kind, node.subtree_end};
    switch (node.kind) {
    case NodeKind::BlockQuote:
        m_flow.add_space(6);
        m_flow.push_indent(kQuoteIndent, true);
        break;
    case NodeKind::List:
        frame.ordered = node.ordered;
        frame.tight = node.tight;
        frame.next_number = node.list_start;
        m_flow.add_space(frame.tight ? 4 : 7);
        break;
    case NodeKind::Item: {
        PendingMarker marker;
        // Points into the vector of frames, so it must not be used after the push_back at the end,
        // which may move the frames.
        Frame* list = nullptr;
        int depth = 0;
        for (auto open = frames.rbegin(); open != frames.rend(); ++open)
            if (open->kind == NodeKind::List) {
                // The search runs from the innermost frame outwards: the first list found owns
                // this item, while the count goes on through the outer lists to give the bullet's
                // depth.
                if (list == nullptr)
                    list = &*open;
                ++depth;
            }
        if (node.task_checked)
            marker.task_checked = *node.task_checked;
        else if (list != nullptr && list->ordered)
            marker.text = str_cat(list->next_number, ".");
        else
            marker.text = bullet(depth - 1);
        if (list != nullptr) {
            // Counts task items and bullets as well, so in an ordered list a task item uses up a
            // number although it shows a box: after 1 and a task item comes 3.
            ++list->next_number;
            frame.tight = list->tight;
        }
        // An item whose text begins in a right-to-left script reads from the right: its marker
        // stands there, as the page shows it.
        const std::size_t item_start = std::min(node.start, m_request.source.size());
        const std::string_view item_text =
            m_request.source.substr(item_start, std::min(node.end, m_request.source.size()) - item_start);
        // A task item's box ("[x] ") is no letter of its text.
        std::string_view item_words = item_text;
        if (node.task_checked) {
            const auto box_end = item_words.find(']');
            if (box_end != std::string_view::npos)
                item_words.remove_prefix(box_end + 1);
        }
        marker.right_to_left = begins_right_to_left(item_words);
        m_flow.push_indent(kListIndent + (list != nullptr && list->ordered ? 4 : 0), false, marker.right_to_left);
        // The edges are read after push_indent, so the marker is placed against the item's own
        // text area, 5 points outside it. Both sides are filled in, and right_to_left tells which
        // applies.
        marker.right_x = m_flow.left() - kMarkerGap;
        marker.left_x = m_flow.left() + m_flow.width() + kMarkerGap;
        m_flow.set_marker(std::move(marker));
        break;
    }
    case NodeKind::FootnoteDefinition: {
        m_flow.add_space(7);
        m_flow.push_indent(kListIndent + 8, false);
        PendingMarker marker;
        marker.text = "[" + footnote_label(m_request.source, node.start) + "]";
        marker.right_x = m_flow.left() - kMarkerGap;
        m_flow.set_marker(std::move(marker));
        break;
    }
    default:
        break;
    }
    frames.push_back(frame);
}

void DocumentRenderer::leave_container(const Frame& frame)
{
    switch (frame.kind) {
    case NodeKind::BlockQuote:
        m_flow.pop_indent();
        m_flow.add_space(6);
        break;
    case NodeKind::List:
        m_flow.add_space(frame.tight ? 4 : 7);
        break;
    case NodeKind::Item:
    case NodeKind::FootnoteDefinition:
        // Still pending means that nothing inside drew the marker. One line's height is used up
        // for it, 13.75 points at 11 point text, and this must happen before pop_indent, while the
        // item's indent still holds.
        if (m_flow.marker_pending()) {
            // An empty item still shows its marker.
            m_flow.flush_space();
            m_flow.ensure_room(m_style.paragraph_font_size_pt * 1.25);
            m_flow.draw_pending_marker(m_flow.y() + m_style.paragraph_font_size_pt, m_context, m_marker_font);
            m_flow.advance(m_style.paragraph_font_size_pt * 1.25);
        }
        m_flow.pop_indent();
        break;
    default:
        break;
    }
}

Result<void> DocumentRenderer::run()
{
    const auto nodes = m_document.nodes();
    std::vector<Frame> frames;
    // Node 0 is the document itself and has nothing to draw.
    NodeIndex index = 1;
    while (index < nodes.size()) {
        // Several containers can end at one node, the innermost first: after the last paragraph of
        // a list in a quote, the item, the list and the quote all close here before the next block
        // is drawn.
        while (!frames.empty() && index >= frames.back().end) {
            leave_container(frames.back());
            frames.pop_back();
        }
        const Node& node = nodes[index];
        // Falls back to the next index when a node gives no usable end, so the walk moves forward
        // at each step and cannot stall.
        const NodeIndex after = node.subtree_end > index && node.subtree_end != markdown::kNoNode
                                    ? node.subtree_end
                                    : index + 1;
        // Holds only for direct children of a tight item; a paragraph in a quote inside such an
        // item gets the wider space again.
        const bool tight = !frames.empty() && frames.back().kind == NodeKind::Item && frames.back().tight;
        OSTREL_TRY_VOID(check_deadline());
        switch (node.kind) {
        case NodeKind::BlockQuote:
        case NodeKind::List:
        case NodeKind::Item:
        case NodeKind::FootnoteDefinition:
            enter_container(node, frames);
            // Replaces the end taken from the node with the checked one, so that a container
            // without a usable end closes at the next node. The walk then steps to index + 1, its
            // first child, instead of past it.
            frames.back().end = after;
            index += 1;
            continue;
        case NodeKind::Paragraph:
            OSTREL_TRY_VOID(paragraph(node, tight));
            break;
        case NodeKind::Heading:
            OSTREL_TRY_VOID(heading(node));
            break;
        case NodeKind::CodeBlock:
        // Front matter is shown as it was written, in the look of a code block.
        case NodeKind::FrontMatter:
            OSTREL_TRY_VOID(code_block(node.text));
            break;
        case NodeKind::HtmlBlock:
            OSTREL_TRY_VOID(html_block(node));
            break;
        case NodeKind::ThematicBreak:
            rule();
            break;
        case NodeKind::Table:
            OSTREL_TRY_VOID(table(node));
            break;
        // Other kinds draw nothing, and their whole subtree is skipped with them.
        default:
            break;
        }
        index = after;
    }
    // Containers that reach the end of the document meet no later node to close them; without
    // this, an empty last item would lose its marker.
    while (!frames.empty()) {
        leave_container(frames.back());
        frames.pop_back();
    }
    return ok();
}

} // namespace ostrel::pdf
