#pragma once

// The output JSON Schema of a structured request as a GBNF grammar for the local model server.
//
// Only a small, strict subset is translated: closed objects whose members are all required (they
// come out in the order of "required"), arrays with one item schema, string enumerations, strings
// with a maximum length and the plain types. Anything outside it (a combinator, a reference, a
// number range, an item count, a format, an object that is not closed or not fully required, a
// type list, ...) gives no grammar at all, and the caller sends the schema itself for the server
// to convert. Pure functions: no state, no locks, no logging.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace ostrel::providers {

// The grammar text (one "name ::= body" line per rule, rules in byte order of their names, a line
// feed after each), or none when the schema is outside the subset or two rules would get the same
// name. The root rule is "root"; nested rules are named after their place ("root-tags-item").
std::optional<std::string> schema_to_grammar(const nlohmann::ordered_json& schema);

// The GBNF literal that matches exactly the JSON text of `text` as our JSON writer produces it:
// `name` becomes "\"name\"" (quotes and backslashes of the JSON text escaped once more).
std::string grammar_literal(std::string_view text);

// The part of a rule name taken from an object key: ASCII letters and digits kept, every other
// character (one per character, not per byte) written as "-".
std::string rule_name_part(std::string_view key);

} // namespace ostrel::providers
