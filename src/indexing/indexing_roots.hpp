#pragma once

// The folders whose documents whole-workspace scheduling covers: the workspace roots whose
// indexing is on, in the settings' order, each canonical and normalised. A root that does not
// resolve (a folder that no longer exists, say) is left out without a message.

#include <string>
#include <vector>

namespace ostrel {

class App;
struct WorkspaceRoot;

std::vector<std::string> resolve_indexing_roots(const std::vector<WorkspaceRoot>& roots);

// The user's roots as the settings file holds them, read without repair; none when it cannot be
// read. The configuration handle is the shared one, or the one of the application data folder.
std::vector<WorkspaceRoot> read_workspace_roots(App& app);

} // namespace ostrel
