#pragma once

// The checks the page's recipe editor asks for before saving: the schema findings of a recipe's
// JSON form, whether its template and system prompt render, then what the registry would mark it
// broken for. Never a failure: every fault is a problem in the list.

#include <vector>

#include "ostrels/ostrel.hpp"
#include "ostrels/ostrel_registry.hpp"
#include "ostrels/recipe_schema.hpp"

namespace ostrel {

// In this order: the schema's findings (only when the registry holds a validator), then
// "/template" and "/system" with "Template validation failed" when that text does not render,
// then the registry's broken reasons with their texts ("Template references undeclared variable
// 'x'" at /template or /system, ...), so that a recipe the editor shows as sound is not broken
// once saved.
std::vector<ValidationProblem> validate_ostrel_record(const OstrelRegistry& registry, const Ostrel& recipe);

// The YAML text the user edits: no problems at all when the registry has no validator (the text
// is not read then), else check_ostrel_yaml.
std::vector<ValidationProblem> validate_ostrel_yaml_text(const OstrelRegistry& registry, std::string_view text);

} // namespace ostrel
