#pragma once

// The compiled form of a schema document: every schema object of the document that is reached
// (through keywords or `$ref`) becomes one Node in a flat vector, its subschemas named by index so
// that recursive references need no ownership cycles. Built by schema_compile.cpp, read by
// schema_evaluate.cpp; never changed after compilation.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <re2/re2.h>

namespace ostrel::json_schema {

using NodeIndex = std::size_t;

// The JSON types of the "type" keyword as bits; "integer" is apart from "number" because a type
// list may name one without the other.
enum TypeBit : std::uint8_t {
    kTypeNull = 1 << 0,
    kTypeBoolean = 1 << 1,
    kTypeObject = 1 << 2,
    kTypeArray = 1 << 3,
    kTypeNumber = 1 << 4,
    kTypeString = 1 << 5,
    kTypeInteger = 1 << 6,
};

struct CompiledPattern {
    std::string text;
    std::shared_ptr<const re2::RE2> regex;
};

struct NumberLimit {
    double value = 0;
    std::string text; // as written in the schema, for messages
};

struct Node {
    std::string location; // JSON pointer of this schema inside the document

    // A boolean schema: true accepts everything, false nothing. Nothing else below applies.
    std::optional<bool> boolean_schema;

    // `$ref`: every other keyword of this node is ignored.
    std::optional<NodeIndex> ref;

    std::uint8_t types = 0; // 0: no "type" keyword
    std::string types_text; // `type "string"` or `types "integer", "string"`, for the message
    std::optional<nlohmann::json> const_value;
    std::optional<nlohmann::json> enum_values; // an array

    std::optional<NumberLimit> multiple_of;
    std::optional<NumberLimit> minimum;
    std::optional<NumberLimit> maximum;
    std::optional<NumberLimit> exclusive_minimum;
    std::optional<NumberLimit> exclusive_maximum;

    std::optional<std::size_t> min_length;
    std::optional<std::size_t> max_length;
    std::optional<CompiledPattern> pattern;

    std::optional<NodeIndex> items;          // one schema for every item
    std::vector<NodeIndex> tuple_items;      // "items" as an array of schemas
    bool items_is_tuple = false;
    std::optional<NodeIndex> additional_items; // only with tuple items
    std::optional<std::size_t> min_items;
    std::optional<std::size_t> max_items;
    bool unique_items = false;
    std::optional<NodeIndex> contains;

    std::optional<std::size_t> min_properties;
    std::optional<std::size_t> max_properties;
    std::vector<std::string> required;
    std::vector<std::pair<std::string, NodeIndex>> properties;
    std::vector<std::pair<CompiledPattern, NodeIndex>> pattern_properties;
    std::optional<NodeIndex> additional_properties;
    std::vector<std::pair<std::string, std::vector<std::string>>> property_dependencies;
    std::vector<std::pair<std::string, NodeIndex>> schema_dependencies;
    std::optional<NodeIndex> property_names;

    std::optional<NodeIndex> if_schema;
    std::optional<NodeIndex> then_schema;
    std::optional<NodeIndex> else_schema;
    std::vector<NodeIndex> all_of;
    std::vector<NodeIndex> any_of;
    std::vector<NodeIndex> one_of;
    std::optional<NodeIndex> not_schema;
    std::string not_schema_text; // the "not" subschema as compact JSON, for its message
};

struct CompiledSchema {
    std::vector<Node> nodes; // nodes[0] is the document's root
};

} // namespace ostrel::json_schema
