#pragma once

// Named loggers for the log targets of the database code ("ostrel_lib::database", ...). Each shares
// the sinks of spdlog's default logger, so records go wherever the program sends its log.

#include <memory>
#include <string_view>

#include <spdlog/spdlog.h>

namespace ostrel {

// The logger whose name is `target`, created on first use with the default logger's sinks and
// level. Never fails; safe to call from any thread.
std::shared_ptr<spdlog::logger> log_target(std::string_view target);

inline constexpr std::string_view k_database_log_target = "ostrel_lib::database";
inline constexpr std::string_view k_migrations_log_target = "ostrel_lib::database::migrations";
inline constexpr std::string_view k_gc_log_target = "ostrel_lib::services::garbage_collector";

} // namespace ostrel
