#pragma once

// What `ostrel serve` gives its bridge from the rest of the program: the path dialog, registered as
// the file-dialog service before start-up (unless an answer script is set, which always wins), and the
// sessions kept in the data folder's "bridge-sessions.json" so that pages outlive a restart.

#include <filesystem>
#include <memory>

#include "shell/app.hpp"
#include "shell/http/bridge_file_dialogs.hpp"
#include "shell/http/bridge_sessions.hpp"

namespace ostrel {

inline constexpr const char* k_bridge_sessions_file = "bridge-sessions.json";

// Registers the bridge's path dialog as the FileDialogs service; nothing when a script is set.
std::shared_ptr<BridgeFileDialogs> install_bridge_file_dialogs(App& app);

// The sessions stored in `app_data`, written back there (atomically) whenever they change.
std::shared_ptr<BridgeSessions> load_bridge_sessions(const std::filesystem::path& app_data);

} // namespace ostrel
