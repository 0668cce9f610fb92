#pragma once

// The desktop's trash (the freedesktop trash that file managers show), through GIO.

#include <filesystem>

#include "util/result.hpp"

namespace ostrel::file_moves {

// Moves the file or folder at `path` (a final link itself, not what it points to) into the trash
// of the user: the home trash ($XDG_DATA_HOME/Trash) for a path on the home file system, the
// trash folder at the top of another file system otherwise, with the record that lets a file
// manager put it back. Fails with GIO's message ("Error trashing file …: …", "Unable to find or
// create trash directory for …"), the path then left where it was.
Result<void> move_to_system_trash(const std::filesystem::path& path);

} // namespace ostrel::file_moves
