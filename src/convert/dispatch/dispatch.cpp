#include "convert/dispatch/dispatch.hpp"

#include <algorithm>

#include "convert/docx/docx_converter.hpp"
#include "convert/html/html_converter.hpp"
#include "convert/odt/odt_converter.hpp"
#include "convert/pdf/pdf_converter.hpp"
#include "convert/rtf/rtf_converter.hpp"
#include "util/text_case.hpp"
#include "util/utf8.hpp"

namespace ostrel::convert {

namespace {

constexpr std::string_view kLegacyDoc =
    "Legacy .doc format is not supported. Please save the file as .docx in Word first, then import the .docx file.";

ConverterInput converter_input(const std::filesystem::path& path, CancelFlag cancel)
{
    return {path, fallback_title(path), utf8::to_valid_lossy(path.native()), std::move(cancel)};
}

} // namespace

std::optional<std::string> lowercase_extension(const std::filesystem::path& path)
{
    const std::string extension = path.filename().extension().native();
    if (extension.empty() || !utf8::is_valid(extension))
        return std::nullopt;
    return unicode_lowercase(std::string_view(extension).substr(1));
}

std::string fallback_title(const std::filesystem::path& path)
{
    const std::string stem = path.filename().stem().native();
    if (stem.empty() || !utf8::is_valid(stem))
        return "Untitled";
    return stem;
}

Result<ConversionResult> convert_file_to_markdown(const std::filesystem::path& path, const CancelFlag& cancel)
{
    const auto extension = lowercase_extension(path);
    if (!extension)
        return fail("File has no extension");
    const ConverterInput input = converter_input(path, cancel);
    if (*extension == "docx")
        return convert_docx(input);
    if (*extension == "html" || *extension == "htm")
        return convert_html(input);
    if (*extension == "pdf")
        return convert_pdf(input);
    if (*extension == "doc")
        return fail(kLegacyDoc);
    if (*extension == "rtf")
        return convert_rtf(input);
    if (*extension == "odt")
        return convert_odt(input);
    return fail("Unsupported format: ", *extension);
}

Result<std::string> convert_file_to_html_preview(const std::filesystem::path& path)
{
    const auto extension = lowercase_extension(path);
    if (!extension)
        return fail("File has no extension");
    if (*extension == "rtf")
        return rtf_to_html_preview(path);
    if (*extension == "odt")
        return odt_to_html_preview(path);
    return fail("HTML preview not supported for ", *extension, " files");
}

SupportedExtensions supported_extensions()
{
    SupportedExtensions lists;
    lists.prose = {"md", "markdown", "txt"};
    lists.import = {"pdf", "docx", "doc", "html", "htm", "rtf", "odt"};
    lists.data = {"json", "yaml", "yml", "toml", "xml", "csv"};
    lists.code = {"js", "mjs", "cjs", "jsx", "ts", "tsx", "css", "scss", "less", "rs",
                  "go", "c", "cpp", "h", "hpp", "py", "rb", "php", "sh", "bash",
                  "zsh", "java", "kt", "scala", "sql", "r", "swift", "lua"};
    for (const auto* list : {&lists.prose, &lists.import, &lists.data, &lists.code})
        lists.all.insert(lists.all.end(), list->begin(), list->end());
    std::sort(lists.all.begin(), lists.all.end());
    lists.all.erase(std::unique(lists.all.begin(), lists.all.end()), lists.all.end());
    return lists;
}

} // namespace ostrel::convert
