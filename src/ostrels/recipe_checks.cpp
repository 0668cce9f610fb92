/*
 * Finds what makes a recipe unsound and whether it chains to another recipe, working only on the
 * recipe passed in. The scan of the template text supplies both variable names and chain
 * expressions. One function builds the reasons with their field paths, and a second keeps just the
 * texts, so the two cannot disagree.
 */
#include "ostrels/recipe_checks.hpp"

#include <algorithm>

#include "ostrels/chain/template_scan.hpp"

namespace ostrel {

std::vector<BrokenReason> find_broken_reasons(const Ostrel& recipe)
{
    // A vector, not a set, so reasons follow the order of first mention; `x` used in both texts
    // gives one reason, at /template.
    std::vector<std::pair<std::string, const char*>> names; // each name with the field that first names it
    const auto add_names = [&names](const std::string& text, const char* path) {
        for (std::string& name : template_variable_references(text))
            if (std::none_of(names.begin(), names.end(), [&](const auto& known) { return known.first == name; }))
                names.emplace_back(std::move(name), path);
    };
    add_names(recipe.template_text, "/template");
    if (recipe.system)
        add_names(*recipe.system, "/system");
    std::vector<BrokenReason> reasons;
    for (const auto& [name, path] : names)
        if (!recipe.variables.contains(name))
            reasons.push_back({path, "Template references undeclared variable '" + name + "'"});
    if (recipe.output.type == OutputType::PlaybookVerdicts && !chain_expressions(recipe.template_text).empty())
        reasons.push_back({"/template", "A Playbook Check Ostrel cannot be a chain"});
    if (recipe.output.missing_clauses && recipe.output.type != OutputType::TrafficLight)
        reasons.push_back({"/output/missing_clauses", "output.missing_clauses works only with type: traffic_light"});
    return reasons;
}

std::vector<std::string> check_undeclared_variables(const Ostrel& recipe)
{
    std::vector<std::string> texts;
    for (BrokenReason& reason : find_broken_reasons(recipe))
        texts.push_back(std::move(reason.text));
    return texts;
}

bool chains_to(const Ostrel& recipe, std::string_view excluded_id, std::string_view target_id)
{
    if (recipe.id == excluded_id)
        return false;
    // Only the template is searched, not the system prompt, and ids must match exactly, case
    // included.
    for (const auto& group : chain_expressions(recipe.template_text))
        if (std::find(group.begin(), group.end(), target_id) != group.end())
            return true;
    return false;
}

} // namespace ostrel
