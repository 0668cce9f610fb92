#pragma once

// The RTF converter and the RTF preview: one walk over the file (rtf_walk.hpp), written as
// Markdown or as one self-contained HTML page.

#include <filesystem>
#include <string>
#include <string_view>

#include "convert/conversion_result.hpp"
#include "util/result.hpp"

namespace ostrel::convert {

// The Markdown of the file: at most two blank lines in a row, trimmed; the fallback title (RTF
// titles are not read); `source_format` "rtf"; no pictures, and one warning counting the pictures
// left out. Fails with the file system's text when the file cannot be read, or when it is not RTF.
Result<ConversionResult> convert_rtf(const ConverterInput& input);

// The preview page: the fixed head, the body as paragraphs with <strong> and <em>, and the end.
// Pictures are left out silently. Fails as `convert_rtf` does.
Result<std::string> rtf_to_html_preview(const std::filesystem::path& path);

// At most two blank lines in a row (a blank line is empty or white space only and is written
// empty); lines end at LF, a CR before it removed.
std::string limit_blank_lines(std::string_view text);

} // namespace ostrel::convert
