#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

inline constexpr std::string_view k_nil_uuid_text = "00000000-0000-0000-0000-000000000000";

// Reads a UUID in any of its usual text forms, after trimming white space: 32 hexadecimal digits,
// the hyphenated 8-4-4-4-12 form, that form in braces, or with the prefix "urn:uuid:"; digits
// in either case. Gives the canonical form (hyphenated, lower case), or nothing.
std::optional<std::string> parse_uuid_text(std::string_view text);

} // namespace ostrel
