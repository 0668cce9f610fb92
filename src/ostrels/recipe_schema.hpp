#pragma once

// The recipe schema check that add and replace run before a recipe is stored: the messages of
// every schema violation of the recipe's validation JSON (empty when it conforms).
//
// This build has no compiled recipe schema yet: compile_recipe_schema fails, and the registry
// then runs without the schema step (and says so in its log).

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace ostrel {

using RecipeSchemaCheck = std::function<std::vector<std::string>(const nlohmann::json& recipe)>;

Result<RecipeSchemaCheck> compile_recipe_schema();

} // namespace ostrel
