#include "ostrels/recipe_checks.hpp"

#include <algorithm>

#include "ostrels/chain/template_scan.hpp"

namespace ostrel {

std::vector<std::string> check_undeclared_variables(const Ostrel& recipe)
{
    std::vector<std::string> names = template_variable_references(recipe.template_text);
    if (recipe.system)
        for (std::string& name : template_variable_references(*recipe.system))
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(std::move(name));
    std::vector<std::string> reasons;
    for (const std::string& name : names)
        if (!recipe.variables.contains(name))
            reasons.push_back("Template references undeclared variable '" + name + "'");
    if (recipe.output.type == OutputType::PlaybookVerdicts && !chain_expressions(recipe.template_text).empty())
        reasons.emplace_back("A Playbook Check Ostrel cannot be a chain");
    if (recipe.output.missing_clauses && recipe.output.type != OutputType::TrafficLight)
        reasons.emplace_back("output.missing_clauses works only with type: traffic_light");
    return reasons;
}

bool chains_to(const Ostrel& recipe, std::string_view excluded_id, std::string_view target_id)
{
    if (recipe.id == excluded_id)
        return false;
    for (const auto& group : chain_expressions(recipe.template_text))
        if (std::find(group.begin(), group.end(), target_id) != group.end())
            return true;
    return false;
}

} // namespace ostrel
