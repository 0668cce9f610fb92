#include "settings/settings_log.hpp"

#include "util/log.hpp"

namespace ostrel {

std::shared_ptr<spdlog::logger> settings_logger() { return log::get("ostrel_lib::filesystem::config"); }

} // namespace ostrel
