#pragma once

// The updater for a direct install: its endpoints and key from the shell context's plug-in
// settings (a test build's own key in place of the deployment's), the running version, the folder
// the program runs from, and the staging folder below the application data folder.

#include <filesystem>

#include "app/shell_context.hpp"
#include "net/remote_origins.hpp"
#include "shell/app.hpp"
#include "shell/test_hooks.hpp"
#include "updater/updater_config.hpp"

namespace ostrel {

updater::UpdaterConfig updater_config(const ShellContext& context, const net::RemoteOrigins& origins,
                                      const TestHooks& hooks, const std::filesystem::path& executable,
                                      const std::filesystem::path& staging_folder);

// Registers the Updater service with `app` (only for the direct channel).
void register_updater(App& app, const ShellContext& context, const net::RemoteOrigins& origins,
                      const std::filesystem::path& executable);

} // namespace ostrel
