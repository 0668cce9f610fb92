#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// The model hub commands: hf_search_models.
void bind_hub_commands(CommandHandlers& handlers);

} // namespace ostrel
