#pragma once

// Starting the program again in place of this process, after it has shut down: the same executable,
// the same mode, and for the browser bridge the same port, so that an open page reconnects to it.

#include <string>
#include <vector>

#include "util/result.hpp"

namespace ostrel {

// The command line of the restarted program: the window (no paths: the session restores the tabs),
// or the bridge on `bridge_port`.
std::vector<std::string> restart_command_line(const std::string& program, bool serve, int bridge_port);

// Replaces this process by `command_line` (every descriptor but the standard ones closed first).
// Returns only when that fails.
Result<void> exec_program(const std::vector<std::string>& command_line);

} // namespace ostrel
