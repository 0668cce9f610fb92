#pragma once

// JSON values as handlebars.js writes the JavaScript values they become, and the truth tests of
// the built-in helpers.

#include <string>

#include "handlebars/template_engine.hpp"

namespace ostrel::handlebars {

// JavaScript's String(value) for a JSON value; null gives "" (as a template writes it).
void append_js_text(const Value& value, std::string& out);

// JavaScript's Number.prototype.toString for a double.
std::string js_number_text(double number);

// The condition of `if` and `unless`: false for null, false, "", 0, [] and {} (and a missing value).
bool is_truthy(const Value* value, bool include_zero);

// handlebars.js's isEmpty, which `with` tests: null, false, "", NaN and [] (and a missing value).
bool is_empty_value(const Value* value);

// JavaScript's !value: null, false, "", 0 and NaN (and a missing value).
bool is_js_falsy(const Value* value);

} // namespace ostrel::handlebars
