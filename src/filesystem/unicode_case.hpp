#pragma once

// Full Unicode lower-casing (the root locale's rules, final sigma included), for the names that
// the system compares or turns into file names without regard to case.

#include <string>
#include <string_view>

namespace ostrel {

// The lower-case form of UTF-8 `text`. Bytes that are not UTF-8 become U+FFFD first.
std::string unicode_lowercase(std::string_view text);

} // namespace ostrel
