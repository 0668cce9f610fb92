#pragma once

// The settings' share of start-up, run after the application data folder exists and before any
// shared service is registered.

#include <filesystem>
#include <memory>

#include "settings/ostrel_config.hpp"
#include "shell/app.hpp"

namespace ostrel {

// Builds the configuration handle of `app_data_dir`, re-arms the recovery of a backup that an
// earlier run left undecided, and sets the window theme from the settings read strictly (never
// repaired: a missing file is not created). Settings that cannot be read leave the windows on
// the system theme. Never fails; the caller registers the handle.
std::shared_ptr<OstrelConfig> prepare_settings(App& app, const std::filesystem::path& app_data_dir);

} // namespace ostrel
