/*
 * Holds the constant tables that tie each extension to its media types, preview kind and
 * conversion functions, and gives read-only access to them. Callers get spans or a pointer into
 * static storage, so nothing is copied and the results stay valid while the program runs. An
 * import row without a converter carries a refusal text in its place.
 */
#include "convert/dispatch/import_formats.hpp"

#include <array>

#include "convert/docx/docx_converter.hpp"
#include "convert/html/html_converter.hpp"
#include "convert/odt/odt_converter.hpp"
#include "convert/pdf/pdf_converter.hpp"
#include "convert/rtf/rtf_converter.hpp"

namespace ostrel::convert {

namespace {

constexpr std::string_view kLegacyDoc =
    "Legacy .doc format is not supported. Please save the file as .docx in Word first, then import the .docx file.";

// The table rows hold only spans of these arrays, so the arrays need static storage; a span of a
// temporary would dangle.
constexpr std::array<std::string_view, 1> kPdfTypes = {"application/pdf"};
constexpr std::array<std::string_view, 1> kDocxTypes = {
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document"};
constexpr std::array<std::string_view, 1> kDocTypes = {"application/msword"};
constexpr std::array<std::string_view, 2> kHtmlTypes = {"text/html", "application/xhtml+xml"};
constexpr std::array<std::string_view, 2> kRtfTypes = {"text/rtf", "application/rtf"};
constexpr std::array<std::string_view, 1> kOdtTypes = {"application/vnd.oasis.opendocument.text"};
constexpr std::array<std::string_view, 2> kMarkdownTypes = {"text/markdown", "text/x-markdown"};
constexpr std::array<std::string_view, 1> kTextTypes = {"text/plain"};

// A field left out of a row takes its default from ImportFormat: "htm" has no media types and does
// not open converted, and "doc" has a null `convert`, which makes the dispatch return its
// `refusal`. The size in the type must grow with the rows.
const std::array<ImportFormat, 7> kImportFormats = {{
    {.extension = "pdf", .media_types = kPdfTypes, .preview = PreviewKind::Pdf, .opens_converted = true,
     .convert = &convert_pdf},
    {.extension = "docx", .media_types = kDocxTypes, .preview = PreviewKind::Docx, .opens_converted = true,
     .convert = &convert_docx},
    {.extension = "doc", .media_types = kDocTypes, .preview = PreviewKind::LegacyNotice, .opens_converted = true,
     .refusal = kLegacyDoc},
    {.extension = "html", .media_types = kHtmlTypes, .preview = PreviewKind::HtmlAsWritten, .convert = &convert_html},
    {.extension = "htm", .preview = PreviewKind::HtmlAsWritten, .convert = &convert_html},
    {.extension = "rtf", .media_types = kRtfTypes, .preview = PreviewKind::HtmlFromConversion, .opens_converted = true,
     .convert = &convert_rtf, .html_preview = &rtf_to_html_preview},
    {.extension = "odt", .media_types = kOdtTypes, .preview = PreviewKind::HtmlFromConversion, .opens_converted = true,
     .convert = &convert_odt, .html_preview = &odt_to_html_preview},
}};

constexpr std::array<DocumentFormat, 3> kDocumentFormats = {{
    {.extension = "md", .media_types = kMarkdownTypes},
    {.extension = "markdown"},
    {.extension = "txt", .media_types = kTextTypes},
}};

} // namespace

std::span<const ImportFormat> import_formats() { return kImportFormats; }

std::span<const DocumentFormat> document_formats() { return kDocumentFormats; }

// The comparison is exact, so "PDF" finds nothing: the caller lower-cases first and leaves out the
// dot.
const ImportFormat* find_import_format(std::string_view extension)
{
    for (const auto& format : kImportFormats)
        if (format.extension == extension)
            return &format;
    return nullptr;
}

std::string_view preview_kind_name(PreviewKind kind)
{
    switch (kind) {
    case PreviewKind::Pdf: return "pdf";
    case PreviewKind::Docx: return "docx";
    case PreviewKind::HtmlFromConversion: return "html-converted";
    case PreviewKind::HtmlAsWritten: return "html-raw";
    case PreviewKind::LegacyNotice: return "legacy";
    }
    // Reached only by a value outside the enumerators. With no default case above, a compiler can
    // warn when a new kind has no name.
    return "legacy";
}

} // namespace ostrel::convert
