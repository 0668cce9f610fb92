#pragma once

// The formats the program opens from other programs, each declared once with everything known of
// it: its extension, the media types a download names it by, how the page previews it, whether
// opening it converts it, and the functions that convert it and draw its HTML preview. The
// dispatch, the supported-extension lists, the deep-link import's names and the page's file kinds
// (web/src/files/importFormats.json, held to this table by a test) all read it.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "convert/conversion_result.hpp"
#include "util/result.hpp"

namespace ostrel::convert {

// How the page shows a file of the format before (or instead of) converting it.
enum class PreviewKind : std::uint8_t {
    Pdf,                // the page's PDF view
    Docx,               // the page's DOCX view
    HtmlFromConversion, // the back end's HTML preview (convert_file_to_html_preview)
    HtmlAsWritten,      // the file's own HTML in a sandboxed frame
    LegacyNotice,       // a notice that the format cannot be read
};

using MarkdownConverter = Result<ConversionResult> (*)(const ConverterInput& input);
using HtmlPreviewer = Result<std::string> (*)(const std::filesystem::path& path);

struct ImportFormat {
    std::string_view extension; // lower case, without the dot
    std::span<const std::string_view> media_types;
    PreviewKind preview = PreviewKind::LegacyNotice;
    bool opens_converted = false;           // opening the file makes a Markdown draft of it
    MarkdownConverter convert = nullptr;    // none: every conversion is refused with `refusal`
    HtmlPreviewer html_preview = nullptr;   // none: the back end draws no HTML preview of it
    std::string_view refusal;
};

// A format the editor opens as it stands (Markdown and plain text); listed for the deep-link
// import, which takes these too.
struct DocumentFormat {
    std::string_view extension;
    std::span<const std::string_view> media_types;
};

// The formats in the table's order, which the supported-extension lists keep.
std::span<const ImportFormat> import_formats();

// The formats the editor opens as they stand, in the table's order.
std::span<const DocumentFormat> document_formats();

// The format of the lower-cased `extension`; null for any other.
const ImportFormat* find_import_format(std::string_view extension);

// The string a format's PreviewKind goes by in the page's list: "pdf", "docx", "html-converted",
// "html-raw", "legacy".
std::string_view preview_kind_name(PreviewKind kind);

} // namespace ostrel::convert
