#include <system_error>

#include "document_files/moves/file_moves.hpp"
#include "document_files/moves/index_row_moves.hpp"
#include "document_files/moves/registered_root.hpp"
#include "document_files/moves/system_trash.hpp"

namespace ostrel::file_moves {

namespace fs = std::filesystem;

Result<void> move_to_trash(Database& database, const OstrelConfig& config, WriteGuard& guard,
                           std::string_view path_text)
{
    OSTREL_TRY_VOID(refuse_workspace_root(config, path_text));
    const fs::path path(path_text);
    OSTREL_TRY_VOID(guard.check_write_allowed(path));
    std::error_code error;
    const bool was_folder = fs::is_directory(fs::symlink_status(path, error));
    // The rows go only once the item is gone, so a trash that fails loses no index data.
    OSTREL_TRY_VOID(move_to_system_trash(path));
    return database.transaction([&](Connection& connection) -> Result<void> {
        OSTREL_TRY_VOID(delete_index_row_by_path(connection, path_text));
        if (was_folder)
            OSTREL_TRY_VOID(delete_index_rows_under_folder(connection, path_text));
        return ok();
    });
}

Result<void> remove_from_index(Database& database, std::string_view file_path)
{
    auto connection = database.lock();
    return delete_index_row_by_path(*connection, file_path);
}

} // namespace ostrel::file_moves
