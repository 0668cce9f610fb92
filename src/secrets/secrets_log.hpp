#pragma once

#include <memory>

#include <spdlog/logger.h>

namespace ostrel {

// The logger of the secret store ("ostrel_lib::secrets"). Its records name keys, never values.
std::shared_ptr<spdlog::logger> secrets_logger();

} // namespace ostrel
