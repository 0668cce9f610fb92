#pragma once

// The write guard as start-up builds it.

#include <filesystem>
#include <memory>

#include "filesystem/write_guard.hpp"
#include "settings/ostrel_config.hpp"

namespace ostrel {

// Loads the guard from `gesture-opens.json` of the application data folder, with the roots of
// the user settings, protecting the application data folder's own files and the secrets folder
// `ostrel` of `config_dir` (when known, i.e. not empty); then grants the folder `templates` of the
// application data folder (which the restore of the built-in templates has made before). Cannot
// fail.
std::unique_ptr<WriteGuard> start_write_guard(std::shared_ptr<const OstrelConfig> config,
                                              const std::filesystem::path& config_dir);

} // namespace ostrel
