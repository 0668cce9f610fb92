#pragma once

// The one percent decoder: every "%" followed by two hexadecimal digits (either case) becomes the
// byte they spell. Callers differ only in what a "%" without its two digits means, so the two
// entry points below share one loop; what the decoded bytes must be (UTF-8 or any bytes), and
// whether "+" is a space (form encoding), each caller says itself.

#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

// The decoded bytes; a "%" not followed by two hexadecimal digits stays as it stands.
std::string percent_decode(std::string_view text);

// The decoded bytes, or nothing when a "%" is not followed by two hexadecimal digits.
std::optional<std::string> percent_decode_strict(std::string_view text);

} // namespace ostrel
