#pragma once

// The checks of one recipe that the registry and the recipe commands run on a recipe they hold
// (no lock is taken here).

#include <string>
#include <string_view>
#include <vector>

#include "ostrels/ostrel.hpp"

namespace ostrel {

// One broken reason with the JSON pointer of the recipe's field it is about.
struct BrokenReason {
    std::string path; // "/template", "/system" or "/output/missing_clauses"
    std::string text;
};

// The recipe's broken reasons, in this order: each variable the template, then the system
// prompt, references but the recipe does not declare ("Template references undeclared variable
// 'x'", at the first of the two that names it); "A Playbook Check Ostrel cannot be a chain" for a
// playbook_verdicts recipe with a chain expression (at /template); "output.missing_clauses works
// only with type: traffic_light". Empty when sound.
std::vector<BrokenReason> find_broken_reasons(const Ostrel& recipe);

// The texts of find_broken_reasons, as the registry keeps them on a recipe.
std::vector<std::string> check_undeclared_variables(const Ostrel& recipe);

// True when the recipe is not `excluded_id` and one of its template's chain expressions names
// `target_id`.
bool chains_to(const Ostrel& recipe, std::string_view excluded_id, std::string_view target_id);

} // namespace ostrel
