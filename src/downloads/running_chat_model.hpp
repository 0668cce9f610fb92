#pragma once

// What deleting a model needs of the local chat engine: which model it runs, and unloading it. The
// engine registers this as a service; without it nothing runs, and nothing is unloaded.

#include <optional>
#include <string>

namespace ostrel::downloads {

class RunningChatModel {
public:
    virtual ~RunningChatModel() = default;
    // The id of the model the chat engine's server runs now, none when none runs.
    virtual std::optional<std::string> running_model_id() = 0;
    // Stops that server; the engine reports "stopped". Never fails.
    virtual void unload() = 0;
};

} // namespace ostrel::downloads
