/*
 * Deletes one import's staging folder below the application data folder. The id is checked before
 * it becomes part of a path, and a refused id and a failed removal give the caller the same
 * message; only the failed removal is logged with its cause.
 */
#include "database/neighbours/import_staging.hpp"

#include <system_error>

#include "database/log_targets.hpp"
#include "util/log.hpp"

namespace ostrel {

namespace {

constexpr const char* k_import_log_target = "ostrel_lib::convert::import_staging";

// An empty name would resolve to the parent folder itself, ".." would climb out of it, "a/b" would
// reach deeper, and a NUL would cut the path short in the system call.
bool is_plain_folder_name(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
}

} // namespace

Result<void> discard_import_staging(const std::filesystem::path& app_data_folder, std::string_view import_id)
{
    if (!is_plain_folder_name(import_id))
        return fail("could not remove the import staging folder");
    auto folder = app_data_folder / "import-staging" / std::string(import_id);
    std::error_code error;
    // remove_all removes a symbolic link itself, never what it points to.
    std::filesystem::remove_all(folder, error);
    if (error && error != std::errc::no_such_file_or_directory) {
        log::get(k_import_log_target)->warn("import-staging: discard {} failed: {}", folder.string(), error.message());
        return fail("could not remove the import staging folder");
    }
    return ok();
}

} // namespace ostrel
