#pragma once

// Texts that travel in request headers beside a raw body: percent-encoded UTF-8, so that any
// folder or file name fits in a header line.

#include <optional>
#include <string>
#include <string_view>

namespace ostrel::placeholders {

// The decoded text, or nothing when a "%" is not followed by two hexadecimal digits or the
// bytes are not valid UTF-8.
std::optional<std::string> percent_decoded(std::string_view text);

} // namespace ostrel::placeholders
