#pragma once

#include <memory>

#include <spdlog/logger.h>

namespace ostrel {

// The logger of the settings file's load, save, backup and recovery ("ostrel_lib::filesystem::config").
std::shared_ptr<spdlog::logger> settings_logger();

} // namespace ostrel
