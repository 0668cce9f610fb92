#pragma once

// The warm-up of the local chat engine when the user switches to local AI: the saved settings go
// into the engine at once, and the best available chat model is loaded in the background, so that
// the first local chat does not wait for a cold start.

#include <memory>

#include "engine/chat_engine.hpp"
#include "util/result.hpp"

namespace ostrel::engine {

// Loads the model `resolve_preferred_chat_model` picks from the engine's preferred model, the
// running one, the installed chat models and the catalogue's default chat model (a live server of
// it is kept). Blocks for the whole load. Errors: "no chat model is downloaded — open Settings →
// Models to download one", the models folder's, or the load's ("load superseded" when an unload
// overtook it).
Result<void> warm_up_chat_engine(const std::shared_ptr<ChatEngineHandle>& handle);

// Runs `warm_up_chat_engine` on the blocking pool and returns at once; nobody waits for it or
// cancels it. A failure is only logged: "warm_local_engine: background load failed: <error>".
void start_warm_up(const std::shared_ptr<ChatEngineHandle>& handle);

} // namespace ostrel::engine
