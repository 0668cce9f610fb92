/*
 * Looks the logger up by its fixed name on each call.
 */
#include "secrets/secrets_log.hpp"

#include "util/log.hpp"

namespace ostrel {

std::shared_ptr<spdlog::logger> secrets_logger() { return log::get("ostrel_lib::secrets"); }

} // namespace ostrel
