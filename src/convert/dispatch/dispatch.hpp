#pragma once

// The one place that turns a source file into Markdown or into an HTML preview: the converter
// chosen by the file's extension (full Unicode lower-casing first), refusals with fixed texts,
// and the extension lists the page's open dialog offers.

#include <filesystem>
#include <string>
#include <vector>

#include "convert/conversion_result.hpp"
#include "util/result.hpp"

namespace ostrel::convert {

// The extension after the last dot of the file name, lower-cased; nothing for a name without
// one or one that is not UTF-8 (a leading dot alone is no extension).
std::optional<std::string> lowercase_extension(const std::filesystem::path& path);

// The file stem when the path has one that is valid UTF-8, else "Untitled".
std::string fallback_title(const std::filesystem::path& path);

// The converter of the extension's format (import_formats.hpp); a format without one is refused
// with its row's text, anything else with "Unsupported format: <ext>", no extension with "File
// has no extension". The converter's result or error comes back unchanged.
Result<ConversionResult> convert_file_to_markdown(const std::filesystem::path& path, const CancelFlag& cancel);

// The HTML preview of an RTF or ODT file; any other extension fails with
// "HTML preview not supported for <ext> files".
Result<std::string> convert_file_to_html_preview(const std::filesystem::path& path);

// The extensions the file list and the import know, by kind.
struct SupportedExtensions {
    std::vector<std::string> prose;
    std::vector<std::string> import;
    std::vector<std::string> data;
    std::vector<std::string> code;
    std::vector<std::string> all; // the four lists together, sorted, each once
};

// The fixed lists.
SupportedExtensions supported_extensions();

} // namespace ostrel::convert
