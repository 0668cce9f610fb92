#pragma once

// Taking a changed engine setting from the settings table into the running engines, restarting
// what runs only when the change needs it. The new value is stored in the engine first, so a load
// that follows uses it whatever happens here.
//
// Both operations hold the chat engine's load lock from the look at the running server to the end
// of the restart, so they wait for a load in progress and no load starts in between. The device
// change takes the embedding engine's start lock only while it stops the embedding server, before
// it takes the load lock: the two are never held together. Both block for a whole restart.

#include <memory>

#include "engine/chat_engine.hpp"
#include "engine/embedding_server.hpp"
#include "util/result.hpp"

namespace ostrel {

class Database;

namespace engine {

// Reads the context window setting into the engine; when a chat model runs and the window its
// load would now get differs from the running one, restarts it. Errors: "resolving app data dir",
// or the restart's (the status shows it too). A model no longer on disk is left running.
Result<void> apply_local_context_window(const std::shared_ptr<ChatEngineHandle>& handle, Database& database);

// Reads the runtime device into both engines; when the server flags change, stops the embedding
// server (the next use starts it with the new flags) and restarts the running chat model.
// Errors as above.
Result<void> apply_local_runtime_device(const std::shared_ptr<ChatEngineHandle>& handle,
                                        EmbeddingEngineHandle& embedding, Database& database);

} // namespace engine
} // namespace ostrel
