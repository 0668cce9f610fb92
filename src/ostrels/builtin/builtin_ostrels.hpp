#pragma once

// The recipes that ship with the program: seventeen YAML texts compiled in from
// bundled/ostrels/, and the step of every registry load that puts each of them back in the
// recipe folder as a file when it is missing, unreadable, unparsable or of another version.
// A built-in file whose `meta.builtin` was set to false by hand is the user's and is kept.
// Log target "ostrel_lib::ostrels::builtin".

#include <cstddef>
#include <filesystem>
#include <span>
#include <string_view>

#include "util/result.hpp"

namespace ostrel {

struct BuiltinOstrel {
    std::string_view id;
    std::string_view yaml;
};

// The built-ins in their fixed order.
std::span<const BuiltinOstrel> builtin_ostrels();

// Writes the file of each built-in that needs it, in the fixed order, and gives how many were
// written. Only a failure to create the recipe folder fails; a built-in that cannot be read or
// written is logged and the others go on.
Result<std::size_t> restore_builtin_ostrels(const std::filesystem::path& app_data_dir);

} // namespace ostrel
