#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// The model hub commands: hf_search_models, hf_repo_files, hf_preview_file.
void bind_hub_commands(CommandHandlers& handlers);

} // namespace ostrel
