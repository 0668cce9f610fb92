#pragma once

// application/x-www-form-urlencoded, decoded as the URL Standard reads it: the text split at "&"
// (empty pieces skipped), each piece at its first "=" (none: an empty value), "+" read as a space,
// percent escapes decoded (a "%" not followed by two hexadecimal digits stays as it is), and
// bytes that are not UTF-8 replaced by U+FFFD.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::deeplink {

// The name and value pairs in their order in the text.
std::vector<std::pair<std::string, std::string>> decode_form(std::string_view text);

// One name or value: "+" as a space, percent escapes decoded, bad UTF-8 replaced.
std::string decode_form_component(std::string_view text);

} // namespace ostrel::deeplink
