#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// The workspace root commands: list_workspace_roots, add_workspace_root, pick_workspace_root,
// remove_workspace_root, toggle_root_indexing, reorder_workspace_roots.
void bind_workspace_commands(CommandHandlers& handlers);

} // namespace ostrel
