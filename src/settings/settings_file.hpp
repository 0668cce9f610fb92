#pragma once

// The file operations under the settings store: telling whether the file is there, reading it
// as UTF-8 text, and replacing it durably.

#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace ostrel {

// True when the path names an entry, false when it does not (ENOENT, or ENOTDIR for a parent
// that is a file). Any other failure to look (a folder without search permission) is an error:
// a file that may be there is never treated as absent, so it is never replaced by defaults.
Result<bool> settings_file_exists(const std::filesystem::path& path);

// The whole file as text. Fails with the system's error text, "Not a regular file", "<path> is
// larger than 1 MiB, the limit of a settings file" (the file is not read), or "stream did not
// contain valid UTF-8" for bytes that are not UTF-8.
Result<std::string> read_settings_text(const std::filesystem::path& path);

// Replaces `target` with `text` in one step: the text goes to `temp_path` beside it (created or
// truncated), is flushed to the disk, and the temporary file is renamed over the target; then the
// folder is flushed so that the rename survives a power failure. On any failure the temporary file
// is removed and the target is untouched.
Result<void> replace_file_durably(const std::filesystem::path& target, const std::filesystem::path& temp_path,
                                  std::string_view text);

// Moves `from` over `to` (replacing it) and flushes the folder.
Result<void> move_file_durably(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace ostrel
