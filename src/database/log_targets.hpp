#pragma once

// The log targets of the database code (loggers from util/log.hpp).

namespace ostrel {

inline constexpr const char* k_database_log_target = "ostrel_lib::database";
inline constexpr const char* k_migrations_log_target = "ostrel_lib::database::migrations";
inline constexpr const char* k_gc_log_target = "ostrel_lib::services::garbage_collector";

} // namespace ostrel
