#include "ostrels/recipe_checks.hpp"

#include "ostrels/ostrel_storage.hpp"

namespace ostrel {

Result<std::size_t> restore_builtin_ostrels(const std::filesystem::path& app_data_dir)
{
    OSTREL_TRY_VOID(ensure_ostrels_dir(app_data_dir));
    return std::size_t{0};
}

std::vector<std::string> check_undeclared_variables(const Ostrel&) { return {}; }

} // namespace ostrel
