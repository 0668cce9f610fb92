#pragma once

// The one escaper of text written into HTML (element text or a double-quoted attribute value):
// "&" as "&amp;", "<" as "&lt;", ">" as "&gt;" and the double quote as "&quot;"; every other byte as
// it is. The Handlebars engine's escaper is another one on purpose: it follows handlebars.js,
// which also escapes "'", "`" and "=".

#include <string>
#include <string_view>

namespace ostrel {

void append_html_escaped(std::string& out, std::string_view text);

std::string html_escaped(std::string_view text);

} // namespace ostrel
