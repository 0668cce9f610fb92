/*
 * Moves a folder on disk and then rewrites the index rows below it. The refusals and checks come
 * first, then the target's parents are made, then the move is done, and the index follows last. An
 * index error is therefore returned with the folder already at its new place.
 */
#include <array>
#include <system_error>

#include "document_files/moves/file_moves.hpp"
#include "document_files/moves/index_row_moves.hpp"
#include "document_files/moves/no_replace_move.hpp"
#include "document_files/moves/registered_root.hpp"
#include "util/os_error.hpp"
#include "util/workspace_path.hpp"

namespace ostrel::file_moves {

namespace fs = std::filesystem;

Result<void> move_folder(Database& database, const OstrelConfig& config, WriteGuard& guard, std::string_view from_text,
                         std::string_view to_text)
{
    OSTREL_TRY_VOID(refuse_workspace_root(config, from_text));
    const fs::path from(from_text);
    const fs::path to(to_text);
    const std::array paths{from, to};
    // Both ends are checked in one call, since a move changes the source's side as well as the
    // target's.
    OSTREL_TRY_VOID(guard.check_write_allowed(paths));
    std::error_code error;
    // status follows links, so a link to a folder passes as a folder and a dangling one counts as
    // missing.
    const fs::file_status source = fs::status(from, error);
    if (!fs::exists(source))
        return fail(kSourceFolderMissing);
    if (!fs::is_directory(source))
        return fail(kSourceNotAFolder);
    // An early answer that spares making parent folders for nothing; a target that appears later
    // is still caught by move_path_no_replace.
    if (path_entry_exists(to))
        return fail(kTargetFolderExists);
    // A folder cannot go inside itself; saying so before its parents are made leaves no new
    // folders behind in the source (the system would refuse the rename with the same text).
    if (path_starts_with(to_text, from_text))
        return fail(os_error(EINVAL));
    // A target of a single component has no parent, so there is nothing to create.
    if (const fs::path parent = to.parent_path(); !parent.empty()) {
        fs::create_directories(parent, error);
        if (error)
            return fail(os_error(error));
    }
    OSTREL_TRY_VOID(move_path_no_replace(from, to, kTargetFolderExists));
    const std::vector<std::string> roots = category_roots(config);
    return database.transaction([&](Connection& connection) {
        return rewrite_index_paths_under_folder(connection, from_text, folder_prefix(from_text), folder_prefix(to_text),
                                                roots);
    });
}

} // namespace ostrel::file_moves
