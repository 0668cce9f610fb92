#pragma once

// The workspace roots whole-workspace scheduling reads. The folders it covers are
// resolved_root_paths(roots, RootSelection::IndexingOn) of settings/workspace_roots.hpp.

#include <vector>

namespace ostrel {

class App;
struct WorkspaceRoot;

// The user's roots as the settings file holds them, read without repair; none when it cannot be
// read. The configuration handle is the shared one, or the one of the application data folder.
std::vector<WorkspaceRoot> read_workspace_roots(App& app);

} // namespace ostrel
