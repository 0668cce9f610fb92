#pragma once

#include <string>

#include "database/gc/garbage_collector.hpp"
#include "util/str_cat.hpp"

namespace ostrel {

// The retention as an SQLite date modifier ("-30 days"), bound as ?1 of datetime('now', ?1).
inline std::string retention_modifier()
{
    return str_cat("-", k_gc_retention_days, " days");
}

} // namespace ostrel
