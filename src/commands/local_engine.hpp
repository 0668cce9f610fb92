#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// The local engine's commands: list_curated_models, local_engine_status, load_local_model,
// unload_local_model, warm_local_engine, set_local_chat_model and the three apply commands of the
// engine settings (context window, idle unload, runtime device).
void bind_local_engine_commands(CommandHandlers& handlers);

} // namespace ostrel
