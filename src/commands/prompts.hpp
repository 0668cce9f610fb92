#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// The nine prompt settings commands over the prompt registry (service `registry`).
void bind_prompts_commands(CommandHandlers& handlers);

} // namespace ostrel
