#pragma once

// Keeping the chat model in the state the user asked for: the requested model is the one running
// (a live server is reused, otherwise replaced), a setting that shapes the command line restarts
// it, a server whose process dies is brought back (not after running out of memory), and a model
// idle for longer than the user's limit is unloaded.
//
// Loads, restarts, recovery and the idle check exclude one another through `load_lock`; an
// unload never waits for them and supersedes them through the load generation. The supervision
// of a load looks at its server every `death_check` (500 ms) on the runtime's timers; recovery
// and the idle unload run on the blocking pool and the timers. `ensure_chat_model_loaded` and
// `restart_chat_engine` block their thread for a whole load.

#include <memory>
#include <string>
#include <string_view>

#include "engine/chat_engine.hpp"
#include "runtime/runtime.hpp"
#include "util/result.hpp"

namespace ostrel::engine {

// After it, `model_id` is the model the chat server serves. Reuses a live server of that model
// (no status change); otherwise reports starting, stops the old server and loads. Errors: "model
// '<id>' is not downloaded — open Settings → Models", "model '<id>' is not a chat model" (no
// status change), the models folder's error, or the load's.
Result<RunningChatModel> ensure_chat_model_loaded(const std::shared_ptr<ChatEngineHandle>& handle,
                                                  std::string_view model_id);
// The same, under the name the batch runs' token measurement uses.
Result<RunningChatModel> ensure_chat_engine_for_model(const std::shared_ptr<ChatEngineHandle>& handle,
                                                      std::string_view model_id);

// Loads `model` again with the handle's current settings. The caller holds `load_lock`.
Result<void> restart_chat_engine(const std::shared_ptr<ChatEngineHandle>& handle, std::string_view model_id,
                                 const InstalledModel& model);

// Starts the supervision of the server a load installed at `generation`. It ends by itself: when
// the generation moves on, or after its report and recovery of a death.
void start_chat_supervision(const std::shared_ptr<ChatEngineHandle>& handle, std::string model_id,
                            std::uint64_t generation);

// One idle check: when `load_lock` is free, a server runs, no request is in flight and the model
// has been idle for at least the limit, unloads it.
void unload_if_idle(const std::shared_ptr<ChatEngineHandle>& handle);

// The idle check every `idle_check` (60 s) for the life of the program.
TimerHandle start_idle_unload_task(const std::shared_ptr<ChatEngineHandle>& handle);

} // namespace ostrel::engine
