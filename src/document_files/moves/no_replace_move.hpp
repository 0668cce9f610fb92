#pragma once

// Moving and copying without ever replacing what is at the target.
//
// A check that the target is free followed by a plain rename (or a plain copy) would replace a
// file that appears in between, so the check and the move are one step here: the rename is
// renameat2(RENAME_NOREPLACE); where the file system lacks that flag a regular file is moved by
// link() and unlink(), which fails just as atomically when the name is taken. Across file
// systems a regular file is copied to a new file created with O_EXCL, flushed, and only then is
// the source removed. A folder is never copied across file systems: that move fails with the
// system's "Invalid cross-device link" text and changes nothing.

#include <filesystem>
#include <string_view>

#include "util/result.hpp"

namespace ostrel::file_moves {

// The system errno of a failed step (0 for success), for callers that choose another name when
// the target is taken (EEXIST).
using ErrorNumber = int;

enum class KeepTimes : bool { No, Yes };

// Copies the regular file `from` (links followed) into the new file `to`, created exclusively with
// the source's permission bits, its content flushed to the disk; with KeepTimes::Yes the copy also
// gets the source's access and modification times. Gives 0, EEXIST when something exists at `to`,
// or the errno of the failed step; after a failure no part of a copy is left at `to`.
ErrorNumber copy_to_new_file(const std::filesystem::path& from, const std::filesystem::path& to,
                             KeepTimes keep_times);

// Renames `from` to `to` unless something exists at `to` (a dangling link counts). Gives 0,
// EEXIST, or the errno of the rename (EXDEV across file systems). Never copies.
ErrorNumber rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// The move of the commands: rename_no_replace, and across file systems, for a regular file, a
// copy_to_new_file (times kept) and the removal of the source. Errors:
//   `exists_message`                                 something exists at `to`
//   "File copied but failed to remove source: <os>"  the copy is in place, the source is too
//   the system's text ("Invalid cross-device link (os error 18)" for a folder across file systems)
Result<void> move_path_no_replace(const std::filesystem::path& from, const std::filesystem::path& to,
                                  std::string_view exists_message);

// True when anything is at `path`, not following a final link (a dangling link counts).
bool path_entry_exists(const std::filesystem::path& path);

} // namespace ostrel::file_moves
