#pragma once

// A model answer read as one JSON value: white space trimmed, one surrounding code fence dropped
// (its first line, with any language tag, and the closing backticks), then exactly one JSON value
// with nothing after it. The merges of batch runs read section answers this way.

#include <string_view>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace ostrel::batch {

// The value, its objects' keys in ascending byte order (so it writes as compact JSON with sorted
// keys). Fails with the JSON parser's message.
Result<nlohmann::json> parse_json_answer(std::string_view answer);

// Compact JSON, keys in ascending byte order; text that is not UTF-8 written with U+FFFD.
std::string compact_sorted_json(const nlohmann::json& value);

} // namespace ostrel::batch
