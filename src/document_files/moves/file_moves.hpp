#pragma once

// The page's changes to the shape of a workspace: renaming, moving and trashing files and
// folders, forgetting a path in the index, and creating folders.
//
// The file is the truth. Each command changes the disk first and then brings the
// `document_index` rows of what it touched in step, all statements of one command in one
// transaction; a failed index update is the command's error and the disk change stays (the
// folder watcher and the next synchronisation see it). Rows are rewritten in place and keep
// their id. Trashing is the same: the rows go only once the item is really in the trash, so a
// failed trash keeps both the file and its index data.
//
// No command here replaces anything at its target: the test for an existing target and the move
// itself are one step on disk (no_replace_move.hpp), so a file that appears between the two is
// reported, never overwritten.
//
// A workspace root itself, or a folder holding one, is never renamed, moved or trashed here
// (registered_root.hpp, refuse_workspace_root): roots change only through the root commands.
//
// Paths are used exactly as the page sends them, on disk and as `document_index.file_path`.
// Every command that changes the disk passes the write guard first. None emits an event. The
// functions hold no state and may run on any thread.

#include <string>
#include <string_view>

#include "database/database.hpp"
#include "filesystem/write_guard.hpp"
#include "settings/ostrel_config.hpp"
#include "util/result.hpp"

namespace ostrel::file_moves {

inline constexpr std::string_view kTargetFileExists = "Target file already exists";
inline constexpr std::string_view kTargetFolderExists = "Target folder already exists";
inline constexpr std::string_view kSourceFolderMissing = "Source folder does not exist";
inline constexpr std::string_view kSourceNotAFolder = "Source is not a folder";
inline constexpr std::string_view kInvalidFolderPath = "Invalid folder path";

// Gives the file or folder at `from` the complete new path `to`; the folder of `to` must exist.
// A rename within one folder needs only `from` to be writable, and grants `to` for this run and
// in the gesture registry, so a file opened from outside the workspace stays savable under its
// new name; any other rename needs both paths writable. A Markdown file (md, markdown, txt)
// renamed to another extension loses its front matter (logged, never failing the command). The
// row of `from` gets the new path, file name and title; for a folder the rows under it follow
// too, with their categories. Errors: the write guard's refusal, kTargetFileExists, the
// system's text of the move, the database's text (the disk change then stays).
Result<void> rename_file(Database& database, const OstrelConfig& config, WriteGuard& guard, std::string_view from,
                         std::string_view to);

// Moves the file at `from` to the complete new path `to`, creating the folders of `to`; across
// file systems the file is copied and the source removed. The row gets the new path, file name,
// title and category (its folder relative to the workspace root, "" directly in a root, NULL
// outside every root). Errors: the guard's refusal, kTargetFileExists, the system's text,
// "File copied but failed to remove source: <cause>", the database's text.
Result<void> move_file(Database& database, const OstrelConfig& config, WriteGuard& guard, std::string_view from,
                       std::string_view to);

// Moves the folder `from` with everything in it to `to` (its parent folders created); the rows
// under it get their new paths, file names and categories in one transaction; titles and ids
// stay. Errors: the guard's refusal, kSourceFolderMissing, kSourceNotAFolder,
// kTargetFolderExists, the system's text (a folder moved into itself, or to another file
// system), the database's text (then no row has changed).
Result<void> move_folder(Database& database, const OstrelConfig& config, WriteGuard& guard, std::string_view from,
                         std::string_view to);

// Moves the file or folder at `path` into the desktop's trash, then deletes its row and, for a
// folder, the rows under it. Errors: the guard's refusal, the workspace-root refusal, the trash's
// message (nothing changed), the database's text (the item is in the trash, its rows stay until
// removed from the index).
Result<void> move_to_trash(Database& database, const OstrelConfig& config, WriteGuard& guard, std::string_view path);

// Deletes the row whose path is exactly `file_path`; nothing happens on disk. A path without a
// row succeeds.
Result<void> remove_from_index(Database& database, std::string_view file_path);

// Creates the folder `relative_path` (with its missing parents) under the configured workspace
// root `root_path`, and gives back `relative_path` exactly as received. An existing folder is
// fine. Errors, tested in this order: the registered-root error; kInvalidFolderPath for an
// empty or blank path, an absolute one, one whose first component is "." or that holds ".."
// anywhere; the guard's refusal; the system's text.
Result<std::string> create_folder(const OstrelConfig& config, WriteGuard& guard, std::string_view root_path,
                                  std::string_view relative_path);

} // namespace ostrel::file_moves
