#pragma once

// What the local provider needs of the chat engine, and nothing more: making sure a model runs,
// which model runs and where its server listens, the saved preference, the models folder, the
// engine's saved settings, and a mark that the engine is in use. The chat engine's shared handle
// implements it; start-up registers that implementation among the shared services under this
// type, and `create_provider` takes it from there.
//
// Every operation may be called from any task at once. `ensure_chat_model_loaded` blocks its
// thread until the model runs or its load failed (call it from a task of the runtime, never from
// the window's thread); the others return at once.

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "providers/local/served_model.hpp"
#include "util/result.hpp"

namespace ostrel {
class Database;
}

namespace ostrel::providers {

// Held while a request is prepared, sent and answered: the engine does not unload its model for
// idleness meanwhile, and its idle clock starts again when the last guard goes.
class EngineUse {
public:
    virtual ~EngineUse() = default;
};

class LocalChatEngine {
public:
    virtual ~LocalChatEngine() = default;

    // Makes sure `model_id` runs, loading it (and stopping another) when needed; the model that
    // then serves. The error is the load's sentence for the user.
    virtual Result<ServedModel> ensure_chat_model_loaded(const std::string& model_id, std::stop_token stop) = 0;
    // The model the running server serves, or none.
    virtual std::optional<ServedModel> running_model() = 0;
    // Where the running chat server listens, or none when no server is there (any more).
    virtual std::optional<ChatServerEndpoint> chat_server_endpoint() = 0;
    // The user's saved choice of chat model, or none.
    virtual std::optional<std::string> preferred_chat_model() = 0;
    // The models folder; fails when the application data folder cannot be found.
    virtual Result<std::filesystem::path> models_dir() = 0;
    // Loads the saved engine settings (context window, preferred model, idle limit, runtime
    // device) from the database into the engine. Never fails: unreadable values keep the defaults.
    virtual void apply_engine_settings(Database& db) = 0;
    // Marks the engine in use until the returned object is destroyed.
    virtual std::unique_ptr<EngineUse> use() = 0;
};

} // namespace ostrel::providers
