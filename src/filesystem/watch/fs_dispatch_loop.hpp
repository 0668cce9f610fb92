#pragma once

// The background loop that hands the folder watcher's settled changes to the change dispatch, and
// the start-up step that creates the watcher.
//
// The loop waits 2 s after start-up, then 500 ms before every poll of the watcher; a non-empty
// batch runs on the blocking pool and is waited for before the next wait begins, so batches never
// overlap and changes that settle meanwhile wait for the next poll. A batch whose dispatch fails
// abnormally is logged ("fs_dispatch batch panicked: <error>", target "ostrel_lib") and dropped;
// the loop goes on until the runtime shuts down.

#include <filesystem>
#include <vector>

#include "runtime/runtime.hpp"

namespace ostrel {

class App;
class OstrelConfig;

// Starts the loop on `app`'s runtime timers; it looks the `FileWatcher` service up at every poll
// (no watcher registered: nothing to collect). The handle cancels the loop.
TimerHandle start_fs_dispatch_loop(App& app);

// The start-up step of the folder watcher: reads the settings (the defaults when they cannot be
// read), resolves every workspace root (those that do not resolve are left out; "No workspace
// roots — file watcher will start with empty set" when none is left), starts the watcher over all
// of them whatever their indexing switch, registers it as the shared service `FileWatcher`, logs
// "File watcher initialized for all workspace roots" and starts the dispatch loop. When the
// watcher cannot be created, logs "Failed to initialize file watcher: <error>" and registers
// nothing; start-up goes on without watcher and loop.
void start_workspace_watcher(App& app, const OstrelConfig& config);

} // namespace ostrel
