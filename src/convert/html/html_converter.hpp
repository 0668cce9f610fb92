#pragma once

// The HTML converter: the page's title and its whole text as Markdown. It keeps no pictures,
// gives no warnings and takes no cancel flag (it runs to its end).

#include <string>
#include <string_view>

#include "convert/conversion_result.hpp"
#include "util/result.hpp"

namespace ostrel::convert {

// The text between the first "<title>" and the first "</title>" (both ASCII case ignored, the
// opening tag without attributes), trimmed of white space, when the closing tag starts after the
// opening one and the text is not empty; byte offsets into `html` as read, nothing decoded.
std::optional<std::string> find_html_title(std::string_view html);

// Reads the file as strict UTF-8 ("stream did not contain valid UTF-8"; a read failure gives the
// system's text) and converts it: title as above, else the fallback title; the Markdown trimmed;
// `source_format` "html".
Result<ConversionResult> convert_html(const ConverterInput& input);

} // namespace ostrel::convert
