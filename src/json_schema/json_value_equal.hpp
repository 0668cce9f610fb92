#pragma once

// Equality of JSON values as JSON Schema means it (const, enum, uniqueItems): numbers are equal
// when their values are (1 equals 1.0), objects when they hold the same members in any order.

#include <nlohmann/json.hpp>

namespace ostrel::json_schema {

bool json_value_equal(const nlohmann::json& left, const nlohmann::json& right);

} // namespace ostrel::json_schema
