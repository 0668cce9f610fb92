#pragma once

// Models often send an argument that should be a JSON array or object as a string holding it
// written out. Before a tool call's input is checked against the tool's schema, such strings are
// replaced by what they hold wherever the schema asks for exactly that kind. Nothing else is
// converted and nothing is refused here: the schema check reports what is still wrong.

#include <nlohmann/json.hpp>

namespace ostrel::chat_tools {

// A copy of `value` in which a string whose schema "type" is the string "array" (or "object")
// and which parses as one JSON array (or object) is that value, logged as "[Validation] Coerced
// stringified array from string"; objects are coerced member by member against the schema's
// "properties"; arrays, and everything a schema does not describe, are copied unchanged.
nlohmann::ordered_json coerce_stringified_values(const nlohmann::ordered_json& value, const nlohmann::json& schema);

} // namespace ostrel::chat_tools
