#pragma once

// A service the registry runs on every load and store that another part of the recipe system
// provides, in the least form this build has: check_undeclared_variables gives a recipe's broken
// reasons (none yet).

#include <string>
#include <vector>

#include "ostrels/ostrel.hpp"

namespace ostrel {

std::vector<std::string> check_undeclared_variables(const Ostrel& recipe);

} // namespace ostrel
