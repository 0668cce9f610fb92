#pragma once

// A best-effort repair of the almost-JSON that local models write for tool arguments: the text
// from its first "{", single quotes taken for double quotes when there is no double quote at all,
// commas before a closing brace or bracket dropped, backslashes before characters JSON does not
// escape dropped, and the brackets and braces still open closed at the end. Each step is tried in
// turn; the first text that parses as one JSON value (white space may follow) is the result.

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace ostrel::providers {

std::optional<nlohmann::ordered_json> repair_json(std::string_view text);

// One JSON value followed by white space only, or none (no exception escapes).
std::optional<nlohmann::ordered_json> parse_json_value(std::string_view text);

} // namespace ostrel::providers
