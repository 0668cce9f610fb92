#pragma once

// Filling: every placeholder whose name has a value is replaced by that value, in one pass over
// the unfilled text. Values go in exactly as given (no trimming, escaping or formatting), the
// delimiters and the suffix go with the placeholder, an empty value replaces it by nothing, and a
// value that itself reads like a placeholder stays as it is. Placeholders in code are never
// found, so never filled.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "placeholders/placeholder.hpp"
#include "util/result.hpp"

namespace ostrel::placeholders {

// Placeholder name to value; names compare byte for byte.
using PlaceholderValues = std::map<std::string, std::string>;

// One written placeholder to replace: its byte range in the unfilled text and the new bytes.
struct Replacement {
    std::size_t start = 0;
    std::size_t end = 0;
    std::string_view value;
};

// The text with each range replaced by its value. The ranges must not overlap; their order does
// not matter. The result is built front to back in one allocation: the same text as editing a
// copy from its end backwards, without moving the tail of a long text once per replacement.
std::string apply_replacements(std::string_view text, std::vector<Replacement> replacements);

// The filled text. Never fails; an empty map gives the text back unchanged.
std::string fill_placeholders(std::string_view text, const PlaceholderValues& values);

// The same with the placeholders of `text` already scanned (scan_placeholders of exactly this
// text), for a text filled with many sets of values.
std::string fill_scanned_placeholders(std::string_view text, const std::vector<Placeholder>& scanned,
                                      const PlaceholderValues& values);

// The size of the text fill_scanned_placeholders would give, computed without building it.
std::size_t filled_size(std::string_view text, const std::vector<Placeholder>& scanned, const PlaceholderValues& values);

// The filled text, or `refusal` (nothing built) when it would be longer than `most` bytes.
Result<std::string> fill_placeholders_within(std::string_view text, const PlaceholderValues& values, std::size_t most,
                                             std::string_view refusal);

} // namespace ostrel::placeholders
