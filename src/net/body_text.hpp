#pragma once

// A reply body as text: decoded by the charset its Content-Type names (UTF-8 when it names none
// or one ICU does not know), malformed sequences replaced by U+FFFD, so the result is always
// valid UTF-8.

#include <optional>
#include <string>
#include <string_view>

namespace ostrel::net {

// The charset parameter of a Content-Type value ("text/html; charset=ISO-8859-1"), unquoted.
std::optional<std::string> content_type_charset(std::string_view content_type);

std::string decode_body_text(std::string_view body, std::optional<std::string_view> content_type);

} // namespace ostrel::net
