#pragma once

// The built-in recipe schema (bundled/ostrel.schema.json) and the problems a recipe has against
// it. The registry compiles the schema once when it is built and, when that fails, runs without
// schema validation for the whole run.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "json_schema/schema_validator.hpp"
#include "util/result.hpp"

namespace ostrel {

// One finding for the page: `path` the RFC 6901 pointer of the offending value inside the recipe
// ("" for the recipe as a whole), `line` only for a YAML syntax error (1-based).
struct ValidationProblem {
    std::string path;
    std::string message;
    std::optional<std::size_t> line;

    bool operator==(const ValidationProblem&) const = default;
};

// {"path", "message", "line"} in this order, "line" left out when there is none.
nlohmann::ordered_json validation_problem_to_json(const ValidationProblem& problem);
nlohmann::ordered_json validation_problems_to_json(const std::vector<ValidationProblem>& problems);

// The compiled built-in schema. Fails with "Bundled ostrel.schema.json is not valid JSON: <cause>"
// or "Failed to compile schema: <validator's error>".
Result<json_schema::SchemaValidator> compile_builtin_schema();

// The same steps for another text (the failure paths are tested through it).
Result<json_schema::SchemaValidator> compile_recipe_schema_text(std::string_view text);

// The validator's findings for `recipe` in its order, as problems without a line.
std::vector<ValidationProblem> validate_against_schema(const json_schema::SchemaValidator& validator,
                                                       const nlohmann::json& recipe);

// A recipe's YAML text read as one document into a plain value and validated. A text that cannot
// be read gives exactly one problem: path "", "Invalid YAML: <reader's error>", with the line of
// the error when the reader names one; so does a text above the recipe file's limit, unread ("The
// recipe text is larger than 1 MiB, the limit of a recipe file"). The text is never decoded into
// a recipe here.
std::vector<ValidationProblem> check_ostrel_yaml(const json_schema::SchemaValidator& validator, std::string_view text);

} // namespace ostrel
