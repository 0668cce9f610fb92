#pragma once

#include "shell/app.hpp"
#include "util/result.hpp"

namespace ostrel {

// Start-up proper, run once on the main loop's first turn before any window exists: checks the
// built-in data, makes the application data folder ready, creates and registers every shared service
// in its fixed order and starts the background tasks. The main window is the caller's last step. An
// error is the message of the fatal step that failed.
Result<void> setup_app(App& app);

// setup_app in its two halves, run in this order. The first checks the built-in data, makes the
// application data folder ready (its log file included) and registers the settings (`OstrelConfig`);
// the second registers every other shared service and starts the background tasks.
// A run that answers one command and ends (`ostrel invoke`) watches no workspace folder and no
// prompts file: the watch costs a mark per folder, its end waits for the kernel (closing a watch
// took some 15 ms of such a run), and it serves only a run that stays.
enum class WorkspaceWatch { On, Off };
Result<void> setup_app_settings(App& app);
Result<void> setup_app_services(App& app, WorkspaceWatch watch = WorkspaceWatch::On);

} // namespace ostrel
