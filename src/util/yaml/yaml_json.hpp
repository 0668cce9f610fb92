#pragma once

// Conversions between the YAML document model and JSON values, for fields that hold free-form
// data (a recipe's schema, a workflow's output, a YAML file validated against a JSON schema).
//
// YAML to JSON: scalars take their core-schema meaning (null, boolean, integer, float, text);
// integers beyond 64 bits and floats become JSON floats, and infinite or not-a-number floats
// become null, which JSON cannot write otherwise. Mapping keys are the text of their scalar as
// written; a later repetition of a key replaces the earlier value in its place. Refused, at the
// node's place: a list or mapping used as a key ("key must be a string"), and a node that
// carries a local tag ("untagged and internally tagged enums do not support enum input").
//
// JSON to YAML: objects become mappings in the JSON value's key order, arrays sequences, texts
// scalars that mean text, numbers and booleans plain scalars, null the plain scalar null.

#include <nlohmann/json.hpp>

#include "util/result.hpp"
#include "util/yaml/yaml_node.hpp"

namespace ostrel::yaml {

inline constexpr std::string_view kKeyMustBeString = "key must be a string";
inline constexpr std::string_view kLocalTagRefused = "untagged and internally tagged enums do not support enum input";

// JSON objects with keys in ascending byte order.
Result<nlohmann::json> to_json(const Node& node);
// JSON objects with keys in the order of the YAML text.
Result<nlohmann::ordered_json> to_ordered_json(const Node& node);

Node from_json(const nlohmann::json& value);
Node from_json(const nlohmann::ordered_json& value);

} // namespace ostrel::yaml
