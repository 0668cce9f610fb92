#pragma once

// The services the registry runs on every load and store that other parts of the recipe system
// provide, in the least form this build has:
// - restore_builtin_ostrels makes sure the recipe folder exists and gives the number of built-in
//   recipe files written (none yet: no built-in recipe is compiled into this build);
// - check_undeclared_variables gives a recipe's broken reasons (none yet).

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "ostrels/ostrel.hpp"
#include "util/result.hpp"

namespace ostrel {

Result<std::size_t> restore_builtin_ostrels(const std::filesystem::path& app_data_dir);

std::vector<std::string> check_undeclared_variables(const Ostrel& recipe);

} // namespace ostrel
