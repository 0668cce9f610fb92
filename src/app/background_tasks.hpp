#pragma once

// The jobs that start-up leaves running to keep derived data in step. Each is started once, after
// the services it uses are registered, and none hands a result to anyone: they report through log
// records (target "ostrel_lib") and the events they or their callees emit. Each fails on its own:
// an error or an exception in one is logged and touches neither the others nor the program.
//
//   job                      start                      runs on
//   KV-shape backfill        at once, once              the blocking pool
//   start-up clean-up        after 3 s, once            a worker (startup_cleanup.hpp)
//   prompts reload loop      every 1 s, for ever        a worker
//   folder-change dispatch   after 2 s, then every      with the folder watcher
//                            500 ms, for ever           (filesystem/watch/fs_dispatch_loop.hpp)
//   start-up indexing        after 2 s, once            a worker (startup_indexing.hpp)
//
// A repeating job's next turn is timed from the end of the previous one, so turns never overlap.
// None is cancelled at exit: they hold nothing that needs saving and end with the runtime.
//
// The bodies of two jobs belong to their subsystems: the installed models (KV backfill,
// models/kv_backfill.hpp) and the prompt registry (reload loop). Their start functions take those
// operations as values.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace ostrel {

class App;

inline constexpr std::chrono::milliseconds kStartupCleanupDelay{3000};
inline constexpr std::chrono::milliseconds kStartupIndexingDelay{2000};
inline constexpr std::chrono::milliseconds kPromptsPoll{1000};

// Runs `body`; an exception escaping it is logged at error level as "<job> failed: <what>".
void run_job_guarded(std::string_view job, const std::function<void()>& body);

// The model catalogue's backfill: records the KV-cache shape of every installed model in
// `models_dir` that lacks it and gives how many it recorded.
using KvBackfill = std::function<std::size_t(const std::filesystem::path& models_dir)>;

// Runs `backfill` once on the blocking pool; logs "[engine] recorded the KV shape of <n> installed
// model(s)" when n is above 0. An empty `backfill` (no model catalogue in this build) logs at debug
// level and records nothing.
void start_kv_backfill_job(App& app, std::filesystem::path models_dir, KvBackfill backfill);

// What the prompts reload loop needs of the prompt and recipe registries.
struct PromptsReloadOperations {
    // True when the overlay file changed since the last call; answers at once.
    std::function<bool()> poll_change;
    // Re-reads the prompts; on failure the registry keeps its contents.
    std::function<Result<void>()> reload;
    // The text of the prompt "ostrel-language-directive".
    std::function<Result<std::string>()> language_directive;
    // Stores the directive in the recipe registry.
    std::function<void(const std::string&)> set_language_directive;
    // The number of prompts now held (0 when it cannot be told).
    std::function<std::size_t()> prompt_count;
};

// One look of the loop: when the overlay changed, logs "Prompts config changed, reloading...",
// reloads ("Failed to reload prompts: <error>" and nothing more on failure), logs "Prompts reloaded
// successfully", passes the language directive on ("Ostrel language directive unavailable after
// reload: <error>" when it cannot be read; the old one stays) and emits "prompts:reloaded" with
// the prompt count.
void prompts_reload_turn(App& app, const PromptsReloadOperations& operations);

// prompts_reload_turn every second for as long as the program runs.
void start_prompts_reload_loop(App& app, PromptsReloadOperations operations);

} // namespace ostrel
