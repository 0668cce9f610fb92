#pragma once

// The workspace roots the write guard tests against: the roots of the user settings, read anew
// on every call, each resolved to its canonical folder ("~" for the home folder); roots that do
// not resolve are left out, and settings that cannot be read give no roots (only explicit grants
// then allow writes).
//
// The settings are read with the strict reader that never changes the file: the guard runs on
// every thread for every write, and a damaged file is the settings store's to repair, under its
// own lock, when a command loads it. The roots come out the same either way (a damaged file has
// none until it is restored).

#include <memory>
#include <string>
#include <vector>

#include "filesystem/write_guard.hpp"
#include "settings/ostrel_config.hpp"
#include "settings/workspace_roots.hpp"

namespace ostrel {

WorkspaceRootsSource settings_workspace_roots(std::shared_ptr<const OstrelConfig> config);

} // namespace ostrel
