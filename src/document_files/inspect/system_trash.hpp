#pragma once

#include <filesystem>

#include "util/result.hpp"

namespace ostrel {

// Moves one file or folder to the user's trash (the freedesktop trash, through GIO), so that the
// user can still restore it. Fails with GIO's message, and the path is then where it was. The same
// trash as the workspace's moves (document_files/moves/system_trash.hpp).
Result<void> move_path_to_trash(const std::filesystem::path& path);

} // namespace ostrel
