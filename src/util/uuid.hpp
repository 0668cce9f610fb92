#pragma once

// UUIDs as text: reading every usual text form into the canonical one, and drawing new random
// version-4 ids.

#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

inline constexpr std::string_view k_nil_uuid_text = "00000000-0000-0000-0000-000000000000";

// Reads a UUID in any of its usual text forms, after trimming white space: 32 hexadecimal digits,
// the hyphenated 8-4-4-4-12 form, that form in braces, or with the prefix "urn:uuid:"; digits
// in either case. Gives the canonical form (hyphenated, lower case), or nothing. The nil UUID
// reads like any other; callers that refuse it compare with k_nil_uuid_text.
std::optional<std::string> parse_uuid_text(std::string_view text);

// A random version-4 UUID (RFC 4122 variant) in its canonical form, from the system's
// cryptographic random source. Cannot fail: without a random source the program ends.
std::string new_uuid_v4();

} // namespace ostrel
