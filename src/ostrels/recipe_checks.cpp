#include "ostrels/recipe_checks.hpp"

namespace ostrel {

std::vector<std::string> check_undeclared_variables(const Ostrel&) { return {}; }

} // namespace ostrel
