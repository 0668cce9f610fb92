#include "ostrels/recipe_validation.hpp"

#include "ostrels/ostrel_render.hpp"
#include "ostrels/recipe_checks.hpp"
#include "ostrels/ostrel_write.hpp"

namespace ostrel {

std::vector<ValidationProblem> validate_ostrel_record(const OstrelRegistry& registry, const Ostrel& recipe)
{
    std::vector<ValidationProblem> problems;
    // The JSON form of a record cannot fail to be built (every map has text keys), so the
    // serialisation problem has no way to arise here.
    if (const auto& validator = registry.schema_validator())
        problems = validate_against_schema(*validator, ostrel_to_validation_json(recipe));
    if (!validate_template_syntax(registry.template_engine(), recipe.template_text))
        problems.push_back(ValidationProblem{.path = "/template", .message = "Template validation failed", .line = std::nullopt});
    if (recipe.system && !validate_template_syntax(registry.template_engine(), *recipe.system))
        problems.push_back(ValidationProblem{.path = "/system", .message = "Template validation failed", .line = std::nullopt});
    // What the registry would mark the recipe broken for once saved.
    for (BrokenReason& reason : find_broken_reasons(recipe))
        problems.push_back(ValidationProblem{.path = std::move(reason.path), .message = std::move(reason.text), .line = std::nullopt});
    return problems;
}

std::vector<ValidationProblem> validate_ostrel_yaml_text(const OstrelRegistry& registry, std::string_view text)
{
    const auto& validator = registry.schema_validator();
    if (!validator)
        return {};
    return check_ostrel_yaml(*validator, text);
}

} // namespace ostrel
