#pragma once

// The check of the commands that read, list or describe a path without writing it: the system's
// own files (filesystem/protected_paths.hpp) are refused with the write guard's reading text. The
// places are the registered write guard's, or, before it is registered, the application's own
// folders, so the check never passes for want of a guard.

#include <string_view>

#include "app/command_call.hpp"
#include "filesystem/protected_paths.hpp"
#include "filesystem/scan/workspace_scan.hpp"
#include "util/result.hpp"

namespace ostrel {

Result<void> refuse_own_file(CommandCall& call, std::string_view path);

// The system's own folders (the data folder and the secrets folder) as a listing leaves them out.
LeftOutFolders own_folders(CommandCall& call);

} // namespace ostrel
