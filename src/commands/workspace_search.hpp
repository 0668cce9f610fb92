#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// Plain text search over the workspace roots: search_workspace_files.
void bind_workspace_search_commands(CommandHandlers& handlers);

} // namespace ostrel
