#pragma once

// Folders and files that only the current user may touch, for the secret store: the folder mode
// 0700, the files 0600, both owned by the user running the program. Where an existing one is
// too open it is tightened (with a warning); one owned by another account is refused, because
// that account could read or replace what is kept there.

#include <filesystem>
#include <optional>
#include <string>

#include "util/result.hpp"

namespace ostrel {

// Creates `folder` and its missing parents; the folder itself gets mode 0700 (an existing one
// is tightened to it). Fails with the file system's error, or "<folder> is owned by another
// user" / "<folder> is not a folder".
Result<void> ensure_private_folder(const std::filesystem::path& folder);

// Makes sure `file` exists as a regular file of the current user with mode 0600, creating it
// empty when missing. Links are not followed. Fails with the file system's error, or "<file> is
// owned by another user" / "<file> is not a regular file".
Result<void> ensure_private_file(const std::filesystem::path& file);

// The whole content of the private file `file` (checked as above, without creating it), or none
// when it does not exist.
Result<std::optional<std::string>> read_private_file(const std::filesystem::path& file);

// Writes `content` to the new private file `file` (0600) and makes it durable: written to a
// temporary file beside it, flushed, then linked into place, so that no reader ever sees a part
// of it. Gives false, leaving the existing file alone, when `file` already exists (another
// process made it first).
Result<bool> create_private_file_exclusively(const std::filesystem::path& file, const std::string& content);

} // namespace ostrel
