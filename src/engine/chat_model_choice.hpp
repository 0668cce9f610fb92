#pragma once

// Which chat model the engine serves when the user has not just named one, and the user's choice
// of chat model: its checks and the load it starts in the background.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/chat_engine.hpp"

namespace ostrel::engine {

// The model to serve: `preferred` when it is in `installed` (otherwise the warning "preferred chat
// model '<id>' is not installed — falling back" and on), else `running`, else none when nothing
// is installed, else `catalogue_default` when installed, else the first installed. Ids compare
// byte for byte.
std::optional<std::string> resolve_preferred_chat_model(const std::optional<std::string>& preferred,
                                                        const std::optional<std::string>& running,
                                                        const std::vector<std::string>& installed,
                                                        const std::optional<std::string>& catalogue_default);

// Why `model_id` may not be chosen as the chat model: "model '<id>' is not downloaded" (no
// installed model has the id, whatever its quantisation) or "model '<id>' is not a chat model"
// (the first one found is not); none when it may.
std::optional<std::string> check_chat_model_choice(const std::filesystem::path& models_dir, std::string_view model_id);

// Loads the chosen model on the blocking pool and returns at once. Loads queue on the load lock,
// so the last choice is the model that ends up running. A failure is only logged: "set_local_chat_model:
// background load of '<id>' failed: <error>".
void start_chosen_model_load(const std::shared_ptr<ChatEngineHandle>& handle, std::string model_id);

} // namespace ostrel::engine
