#pragma once

// The text of a page in the character set it names for itself: a byte order mark first, then a
// `<meta charset>` or an `http-equiv` content type within the page's first 1,024 bytes, as a
// browser reads them. Without either the page is read as UTF-8 and, when its bytes are not UTF-8,
// as Windows-1252, as browsers read such pages, with a warning. Labels are read as browsers read
// them: ISO-8859-1 and US-ASCII stand for windows-1252, a meta naming UTF-16 for UTF-8.

#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace ostrel::convert {

// The encoding label the page declares (lower-cased, trimmed), absent when it declares none.
std::optional<std::string> declared_html_charset(std::string_view bytes);

inline constexpr std::string_view kUndeclaredWindows1252Warning =
    "The file declares no character set and is not valid UTF-8; it was read as Windows-1252";

struct HtmlText {
    std::string text; // UTF-8
    bool undeclared_windows_1252 = false; // read as Windows-1252 for want of a declaration
};

// The page as UTF-8. A page that declares UTF-8 (or a label no converter knows) and whose bytes are
// not valid UTF-8 fails with "stream did not contain valid UTF-8"; bytes that do not fit a declared
// character set become U+FFFD.
Result<HtmlText> html_text_as_utf8(std::string bytes);

} // namespace ostrel::convert
