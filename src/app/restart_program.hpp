#pragma once

// Starting the program again in place of this process, after it has shut down: the same executable,
// the same mode, and for the browser bridge the same port, so that an open page reconnects to it.

#include <filesystem>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace ostrel {

// The command line of the restarted program: the window (no paths: the session restores the tabs),
// or the bridge on `bridge_port`.
std::vector<std::string> restart_command_line(const std::string& program, bool serve, int bridge_port);

// Replaces this process by `executable` run with `command_line` (every descriptor but the standard
// ones and `instance_lock` closed first). The path is the one the program was started from, read at
// start-up: after an update has replaced the program's folder it names the new program, where
// /proc/self/exe would still name the old, deleted one. `instance_lock` (-1 for none) is the
// single-instance claim handed down (SingleInstance::hand_down_claim): it stays open and its number
// is put in the new program's environment. Returns only when that fails.
Result<void> exec_program(const std::filesystem::path& executable, const std::vector<std::string>& command_line,
                          int instance_lock = -1);

} // namespace ostrel
