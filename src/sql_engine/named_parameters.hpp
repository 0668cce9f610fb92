#pragma once

// The named parameters of a recipe query: every ":name" of the text becomes a numbered
// placeholder "?N" and its value, taken from the run's context, is bound to it. Values never
// become part of the query text, so a document's content cannot change what the query does.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "ostrels/execution_context.hpp"
#include "sql_engine/sql_engine_error.hpp"

namespace ostrel {

// A value bound to a placeholder: NULL, INTEGER, REAL or TEXT.
using BoundValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

// The value a run variable binds as: null as NULL, true and false as 1 and 0, an integer that fits
// 64 signed bits as INTEGER, a larger one and any other number as REAL, a string as TEXT, an array
// or object as TEXT holding its compact JSON (object keys in ascending byte order).
BoundValue bound_value_of(const nlohmann::ordered_json& value);

// The query with its placeholders, and one value per placeholder in their order.
struct BoundQuery {
    std::string sql;
    std::vector<BoundValue> values;
};

// Rewrites every occurrence of ":name" (also inside string literals and comments) as "?N", N the
// 1-based position of its value; a name that repeats binds a value at each occurrence. A name is
// looked up in the context's `variables` first, then among the reserved names: `content` and
// `selection_text` (the context's content, missing when empty), `document_id` (the document's id,
// missing without a document), `chunk_id` and `block_id` (no longer supported), `embedding`
// (always missing). Fails with ParameterErrors holding, for each failed occurrence in text order,
// "<name>: <message of its MissingParameter or UnknownParameter error>".
SqlResult<BoundQuery> bind_named_parameters(std::string_view sql, const ExecutionContext& context);

} // namespace ostrel
