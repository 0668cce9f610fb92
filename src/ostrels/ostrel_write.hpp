#pragma once

// The three written forms of a recipe. Each writes the members in declared order, leaves out the
// unset optional ones (`batch`, `system`, `temperature`, `max_tokens`, `model`, `icon`,
// `category`, `broken_reasons`, the optional variable fields, a false `missing_clauses`) and
// writes every other member whatever its value. `source_path` is in none of them.
//
// YAML (a recipe file's content):
//   id: summarize
//   name: Summarize
//   description: ''
//   output:
//     type: text
//   variables: {}
//   params:
//     temperature: 0.3
//     mode: fast
//   engine: llm
//   template: |
//     Summarize {{content}}
//   meta:
//     builtin: false
//     author: user
//     version: 1.0.0
//     tags: []
//     created: 2025-01-15T10:30:00Z
//     updated: 2025-01-15T10:30:00.120Z
//   ui: {}
// with the text styles of util/yaml/yaml_emit.hpp (plain, single-quoted, literal with "-" or
// "+" chomping, double-quoted where nothing else carries the text), no document marker and a
// final line feed. `temperature` is the shortest decimal that reads back as the same 32-bit
// value (1.0, 0.3; .nan, .inf, -.inf), slider numbers the same for 64 bits; instants are UTC
// with 0, 3, 6 or 9 fraction digits and "Z".
//
// JSON for the page: the same members and values as compact JSON; a number that is not finite
// is null. JSON for the schema check: the same, with `temperature` the 32-bit value widened.

#include <string>

#include <nlohmann/json.hpp>

#include "ostrels/ostrel.hpp"
#include "util/result.hpp"
#include "util/yaml/yaml_node.hpp"

namespace ostrel {

// Fails only on an internal error of the YAML writer.
Result<std::string> ostrel_to_yaml(const Ostrel& recipe);

// The YAML tree that ostrel_to_yaml writes.
yaml::Node ostrel_to_yaml_tree(const Ostrel& recipe);

// The page's form, members in declared order; `temperature` is the number whose shortest text
// is that of the 32-bit value, so that 0.3 is written 0.3.
nlohmann::ordered_json ostrel_to_json(const Ostrel& recipe);

// ostrel_to_json as compact UTF-8 text.
std::string ostrel_to_json_text(const Ostrel& recipe);

// The `params` member of the page's form on its own (a rendered recipe carries it).
nlohmann::ordered_json llm_params_to_json(const LLMParams& params);

// One variable definition in the page's form, tagged by `type`.
nlohmann::ordered_json variable_def_to_json(const VariableDef& def);

// The value handed to the recipe schema check.
nlohmann::json ostrel_to_validation_json(const Ostrel& recipe);

} // namespace ostrel
