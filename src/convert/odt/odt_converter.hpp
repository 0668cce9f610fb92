#pragma once

// The ODT converter and the ODT preview. Both read content.xml whole (at most 64 MiB) and walk its
// XML events once; the converter also reads meta.xml for the title and the pictures the text
// refers to.

#include <filesystem>
#include <string>
#include <string_view>

#include "convert/conversion_result.hpp"
#include "util/result.hpp"

namespace ostrel::convert {

// The Markdown of the file with its title, warnings and pictures; `source_format` "odt". Fails
// with the system's or the ZIP reader's text when the package cannot be opened or read, with the
// texts of `read_odt_content_xml`, and with "Conversion cancelled" when the flag is set before
// content.xml is read or before it is walked. A malformed content.xml is no failure: it is logged
// and the Markdown holds what came before the fault.
Result<ConversionResult> convert_odt(const ConverterInput& input);

// The preview page: the fixed head, the body (paragraphs, headings, lists, tables with column
// spans; no pictures) and the end. Fails as the converter does when content.xml cannot be had; a
// malformed content.xml gives the page of what came before the fault, silently.
Result<std::string> odt_to_html_preview(const std::filesystem::path& path);

// Every "&", "<", ">" and double quote replaced by its entity, in that order, then every U+000B
// (the walk's line-break mark) by "<br>"; the apostrophe stays.
std::string escape_preview_html(std::string_view text);

} // namespace ostrel::convert
