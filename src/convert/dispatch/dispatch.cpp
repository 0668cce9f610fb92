/*
 * Routes a file by its extension alone: the name is cut and lower-cased, looked up in the format
 * table, and the row's function pointer is called. Both conversion entry points share this path
 * and differ in which pointer they need and how they refuse. The extension lists are built from
 * the same table, with the data and code kinds spelled out here.
 */
#include "convert/dispatch/dispatch.hpp"

#include <algorithm>

#include "convert/dispatch/import_formats.hpp"
#include "util/text_case.hpp"
#include "util/utf8.hpp"

namespace ostrel::convert {

namespace {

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
    // Drops the dot. A name ending in a dot, such as "a.", has the extension "." and so gives an
    // empty string, not nothing.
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
    const ImportFormat* format = find_import_format(*extension);
    if (!format)
        return fail("Unsupported format: ", *extension);
    // A known format without a converter, such as "doc", answers with its own text; calling the
    // null pointer would crash.
    if (!format->convert)
        return fail(format->refusal);
    return format->convert(converter_input(path, cancel));
}

Result<std::string> convert_file_to_html_preview(const std::filesystem::path& path)
{
    const auto extension = lowercase_extension(path);
    if (!extension)
        return fail("File has no extension");
    const ImportFormat* format = find_import_format(*extension);
    // An unknown extension and a known one without a previewer get the same message.
    if (!format || !format->html_preview)
        return fail("HTML preview not supported for ", *extension, " files");
    return format->html_preview(path);
}

SupportedExtensions supported_extensions()
{
    SupportedExtensions lists;
    for (const auto& format : document_formats())
        lists.prose.emplace_back(format.extension);
    for (const auto& format : import_formats())
        lists.import.emplace_back(format.extension);
    lists.data = {"json", "yaml", "yml", "toml", "xml", "csv"};
    lists.code = {"js", "mjs", "cjs", "jsx", "ts", "tsx", "css", "scss", "less", "rs",
                  "go", "c", "cpp", "h", "hpp", "py", "rb", "php", "sh", "bash",
                  "zsh", "java", "kt", "scala", "sql", "r", "swift", "lua"};
    for (const auto* list : {&lists.prose, &lists.import, &lists.data, &lists.code})
        lists.all.insert(lists.all.end(), list->begin(), list->end());
    // std::unique drops only equal neighbours, so the sort has to come first.
    std::sort(lists.all.begin(), lists.all.end());
    lists.all.erase(std::unique(lists.all.begin(), lists.all.end()), lists.all.end());
    return lists;
}

} // namespace ostrel::convert
