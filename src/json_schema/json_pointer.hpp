#pragma once

// JSON Pointers (RFC 6901): the locations of findings inside a validated document and of keywords
// inside a schema, and the pointer fragments ("#/$defs/name") that `$ref` uses to name a part of
// the schema it stands in.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace ostrel::json_schema {

// One reference token escaped for a pointer: "~" becomes "~0" and "/" becomes "~1".
std::string escape_pointer_token(std::string_view token);

// `pointer` with one more reference token: append_pointer("/a", "b/c") is "/a/b~1c".
std::string append_pointer(std::string_view pointer, std::string_view token);
std::string append_pointer(std::string_view pointer, std::size_t index);

// The unescaped reference tokens of a pointer ("" gives none). Fails for a text that does not
// begin with "/" and for a "~" not followed by "0" or "1".
Result<std::vector<std::string>> split_pointer(std::string_view pointer);

// The value that `pointer` names inside `document`, or nullptr when no such value exists (a
// missing member, an index that is out of range or not a plain decimal, a token below a scalar).
const nlohmann::json* resolve_pointer(const nlohmann::json& document, std::string_view pointer);

// The pointer that a URI fragment holds: the fragment of "#/$defs/a%25b" is "/$defs/a%b" once its
// percent escapes are decoded. Fails for a bad escape.
Result<std::string> decode_fragment(std::string_view fragment);

} // namespace ostrel::json_schema
