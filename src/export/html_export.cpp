#include "export/html_export.hpp"

#include <algorithm>
#include <array>
#include <mutex>

#include "export/html_sanitiser.hpp"
#include "export/prepare_pdf_markdown.hpp"
#include "markdown/render_html.hpp"
#include "util/base64.hpp"
#include "util/html_text_escape.hpp"
#include "util/str_cat.hpp"
#include "util/utf8.hpp"

namespace ostrel::exporting {
namespace {

// How the page embeds one family.
struct EmbeddedFamily {
    std::string_view css_name;
    std::string_view data_type;
    std::string_view format;
};

constexpr EmbeddedFamily embedded_family(ExportFont font)
{
    switch (font) {
    case ExportFont::Lexend: return {"Lexend", "font/ttf", "truetype"};
    case ExportFont::Atkinson: return {"Atkinson Hyperlegible", "font/ttf", "truetype"};
    case ExportFont::OpenDyslexic: return {"OpenDyslexic", "font/otf", "opentype"};
    case ExportFont::LiberationSans:
    case ExportFont::LiberationMono: break;
    }
    return {};
}

// Opened from a file, the page loads nothing from anywhere: its own inline styles, and pictures
// and fonts embedded as data: URLs, are all it may use. So a remote address the document holds
// (a stylesheet's @import, a url() in a style, a picture's source) tells no server that the page
// was opened. Before anything else the page holds, so that the policy covers all of it.
constexpr std::string_view kContentSecurityPolicy =
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
    "img-src data:; font-src data:; base-uri 'none'; form-action 'none'\">\n";

constexpr std::string_view kSystemStack =
    "-apple-system, BlinkMacSystemFont, 'Segoe UI', 'Noto Sans', Helvetica, Arial, sans-serif";

struct BodyFont {
    std::optional<ExportFont> embedded;
    std::string_view stack;
};

BodyFont body_font(const std::optional<std::string>& font_family)
{
    if (font_family == "lexend")
        return {ExportFont::Lexend, "'Lexend', sans-serif"};
    if (font_family == "atkinson")
        return {ExportFont::Atkinson, "'Atkinson Hyperlegible', sans-serif"};
    if (font_family == "opendyslexic")
        return {ExportFont::OpenDyslexic, "'OpenDyslexic', sans-serif"};
    if (font_family == "liberation-sans")
        return {std::nullopt, "'Liberation Sans', Arial, Helvetica, sans-serif"};
    return {std::nullopt, kSystemStack};
}

std::string build_font_face_text(ExportFont font)
{
    const EmbeddedFamily embedded = embedded_family(font);
    if (embedded.css_name.empty())
        return {};
    const ExportFontFamily& family = export_font_family(font);
    std::string text;
    for (const auto& [suffix, weight] : {std::pair{kRegularSuffix, "400"}, std::pair{kBoldSuffix, "700"}}) {
        const ExportFontFace* face = family.face(suffix);
        text.append(str_cat("@font-face{font-family:'", embedded.css_name, "';font-weight:", weight,
                            ";font-style:normal;src:url(data:", embedded.data_type, ";base64,"));
        text.append(encode_base64(face->bytes));
        text.append(str_cat(") format('", embedded.format, "');}\n"));
    }
    return text;
}

// True when `text` holds a letter of a script written from right to left (Hebrew, Arabic, Syriac,
// Thaana, N'Ko and their neighbours and presentation forms, and the historic ones beyond U+10800).
bool holds_right_to_left(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        // Every byte of those scripts' characters is at least 0xD6.
        if (static_cast<unsigned char>(text[at]) < 0xD6) {
            ++at;
            continue;
        }
        const utf8::DecodedChar decoded = utf8::decode_at(text, at);
        const char32_t c = decoded.code_point;
        if (decoded.valid && ((c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
                              (c >= 0xFE70 && c <= 0xFEFF) || (c >= 0x10800 && c <= 0x10FFF) ||
                              (c >= 0x1E800 && c <= 0x1EFFF)))
            return true;
        at += std::max<std::size_t>(decoded.length, 1);
    }
    return false;
}

} // namespace

std::string escape_html_title(std::string_view title)
{
    return html_escaped(title);
}

const std::string& font_face_text(ExportFont font)
{
    // Encoding the font files is the costly part of a page, so each family's text is made once.
    static std::array<std::once_flag, 5> built;
    static std::array<std::string, 5> texts;
    const auto index = static_cast<std::size_t>(font);
    std::call_once(built[index], [&] { texts[index] = build_font_face_text(font); });
    return texts[index];
}

std::string export_markdown_to_html(std::string_view content, std::string_view title, bool include_metadata,
                                    const std::optional<std::string>& font_family)
{
    const BodyFont font = body_font(font_family);
    static const std::string kNoFontFaces;
    const std::string& font_faces = font.embedded ? font_face_text(*font.embedded) : kNoFontFaces;
    const std::string escaped_title = escape_html_title(title);
    const std::string_view stylesheet = html_export_stylesheet();

    std::string page;
    // The body's HTML is about as long as its Markdown and a little longer.
    page.reserve(content.size() + content.size() / 4 + font_faces.size() + stylesheet.size() +
                 2 * escaped_title.size() + 512);
    page.append("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"UTF-8\">\n");
    page.append(kContentSecurityPolicy);
    page.append("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n<title>");
    page.append(escaped_title);
    page.append("</title>\n<style>\n");
    page.append(font_faces);
    page.append(stylesheet);
    page.append(":root { --font-body: ");
    page.append(font.stack);
    page.append("; }\n</style>\n</head>\n<body>\n");
    // A document that holds right-to-left text gets a direction on each block of text: each then
    // reads in the direction of its first strong character, an Arabic or Hebrew paragraph right to
    // left with its full stop at its left end. A document without such text reads as it would anyway.
    const bool auto_direction = holds_right_to_left(content) || holds_right_to_left(title);
    if (include_metadata) {
        page.append(auto_direction ? "<div class=\"export-meta\"><h1 dir=\"auto\">" : "<div class=\"export-meta\"><h1>");
        page.append(escaped_title);
        page.append("</h1><p class=\"date\">");
        page.append(local_date_today());
        page.append("</p></div>");
    }
    page.append("\n");
    // The writer's markup and the document's raw HTML alike: nothing live leaves the program.
    std::string body;
    body.reserve(content.size() + content.size() / 4);
    markdown::append_html(content, {.tables = true, .strikethrough = true, .task_lists = true, .heading_attributes = true},
                          body);
    page.append(without_active_content(body, auto_direction));
    page.append("\n</body>\n</html>");
    return page;
}

} // namespace ostrel::exporting
