#include "export/pdf_renderer/render_pdf.hpp"

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <map>
#include <set>
#include <unordered_set>

#include "export/pdf_renderer/document_renderer.hpp"
#include "export/pdf_renderer/font_family.hpp"
#include "export/pdf_renderer/pictures.hpp"

namespace ostrel::pdf {

namespace {

cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length)
{
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(closure);
    try {
        bytes->insert(bytes->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
}

std::string file_name_of(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The headers of the allowed pictures the document shows, read before any pixel is decoded; fails
// when one is unreadable or the pixels are over the limits.
Result<std::map<std::string, PictureHeader>> read_picture_headers(const RenderRequest& request)
{
    const std::unordered_set<std::string> allowed(request.allowed_pictures.begin(), request.allowed_pictures.end());
    std::map<std::string, PictureHeader> headers;
    std::uint64_t total = 0;
    for (const auto& node : request.document->nodes()) {
        if (node.kind != markdown::NodeKind::Image || !allowed.contains(node.destination) ||
            headers.contains(node.destination))
            continue;
        const auto header = OSTREL_TRY(read_picture_header(node.destination));
        const std::uint64_t pixels = static_cast<std::uint64_t>(header.width) * header.height;
        if (pixels > kMaxPicturePixels)
            return fail("picture ", file_name_of(node.destination), " has ", header.width, " x ", header.height,
                        " pixels, more than the ", kMaxPicturePixels / 1'000'000, " megapixels a picture may have");
        total += pixels;
        if (total > kMaxExportPixels)
            return fail("the pictures have more than the ", kMaxExportPixels / 1'000'000,
                        " megapixels an export may have together (", file_name_of(node.destination),
                        " goes over)");
        headers.emplace(node.destination, header);
    }
    return headers;
}

// "The characters U+E000 "\uE000" and U+10FFFD "\U0010FFFD" could not be drawn and show as
// boxes": each by its code point, which names it even when nothing can show it, the first ten and
// how many more.
std::string missing_characters_text(const std::set<char32_t>& missing)
{
    constexpr std::size_t kNamed = 10;
    std::vector<std::string> names;
    for (const char32_t character : missing) {
        if (names.size() == kNamed)
            break;
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
        char utf8[8] = {};
        g_unichar_to_utf8(character, utf8);
        names.push_back(str_cat(code, " \"", utf8, "\""));
    }
    std::string text = missing.size() == 1 ? "The character " : "The characters ";
    for (std::size_t name_idx = 0; name_idx < names.size(); ++name_idx) {
        if (name_idx > 0)
            text += name_idx + 1 == names.size() && missing.size() == names.size() ? " and " : ", ";
        text += names[name_idx];
    }
    if (missing.size() > names.size())
        text += str_cat(" and ", missing.size() - names.size(), " more");
    text += missing.size() == 1 ? " could not be drawn and shows as a box" : " could not be drawn and show as boxes";
    return text;
}

struct Drawing {
    cairo_surface_t* surface = nullptr;
    cairo_t* cairo = nullptr;
    PangoContext* context = nullptr;
    ~Drawing()
    {
        if (context != nullptr)
            g_object_unref(context);
        if (cairo != nullptr)
            cairo_destroy(cairo);
        if (surface != nullptr)
            cairo_surface_destroy(surface);
    }
};

} // namespace

Result<RenderedPdf> render_pdf(const RenderRequest& request)
{
    auto headers = OSTREL_TRY(read_picture_headers(request));
    auto family = OSTREL_TRY(FontFamily::for_files(request.regular_font, request.code_font));
    std::lock_guard lock(family->render_mutex());

    std::vector<std::uint8_t> bytes;
    Drawing drawing;
    drawing.surface = cairo_pdf_surface_create_for_stream(append_bytes, &bytes, request.style->page_width_pt,
                                                          request.style->page_height_pt);
    if (cairo_surface_status(drawing.surface) != CAIRO_STATUS_SUCCESS)
        return fail("the PDF surface could not be made: ", cairo_status_to_string(cairo_surface_status(drawing.surface)));
    const std::string title = valid_utf8(request.style->title);
    cairo_pdf_surface_set_metadata(drawing.surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
    drawing.cairo = cairo_create(drawing.surface);
    drawing.context = pango_font_map_create_context(family->font_map());
    // Unhinted outlines and unrounded positions: a PDF is scaled by its reader.
    cairo_font_options_t* font_options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(font_options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(font_options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(drawing.context, font_options);
    cairo_font_options_destroy(font_options);
    pango_context_set_round_glyph_positions(drawing.context, FALSE);
    pango_cairo_update_context(drawing.cairo, drawing.context);

    RenderedPdf rendered;
    {
        DocumentRenderer renderer(request, *family, drawing.cairo, drawing.context, std::move(headers));
        OSTREL_TRY_VOID(renderer.run());
        // Pango draws a character no font has as a framed box of the text's size: the document is
        // complete all the same, and the warning says which characters those are.
        if (!renderer.missing_characters().empty())
            rendered.warnings.push_back(missing_characters_text(renderer.missing_characters()));
    }
    // Finishing writes the last page unless it is an empty page after the first.
    cairo_surface_finish(drawing.surface);
    if (auto status = cairo_surface_status(drawing.surface); status != CAIRO_STATUS_SUCCESS)
        return fail("the PDF could not be written: ", cairo_status_to_string(status));
    rendered.bytes = std::move(bytes);
    return rendered;
}

} // namespace ostrel::pdf
