# Writes OUTPUT, a C++ file that holds the SQL files in SOURCES (a list, sorted by name) as text.
# The file names must be NNN_<what>.sql with NNN running from 001 without gaps.
set(body "")
set(expected 1)
foreach(source IN LISTS SOURCES)
  get_filename_component(name ${source} NAME)
  if(NOT name MATCHES "^([0-9][0-9][0-9])_[a-z0-9_]+\\.sql$")
    message(FATAL_ERROR "migration file name ${name} is not NNN_<what>.sql")
  endif()
  math(EXPR number "${CMAKE_MATCH_1}")
  if(NOT number EQUAL expected)
    message(FATAL_ERROR "migration ${name} found where migration ${expected} was expected")
  endif()
  file(READ ${source} sql)
  string(FIND "${sql}" ")ostrel_sql\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${name} contains the raw-string delimiter )ostrel_sql\"")
  endif()
  string(APPEND body "    {${number}, \"${name}\", R\"ostrel_sql(${sql})ostrel_sql\"},\n")
  math(EXPR expected "${expected} + 1")
endforeach()
math(EXPR count "${expected} - 1")
file(WRITE ${OUTPUT}.tmp
"// Generated from src/database/migrations/*.sql; do not edit.
#include \"database/migrations/migration_runner.hpp\"

#include <array>

namespace ostrel {

namespace {
constexpr std::array<MigrationScript, ${count}> k_scripts = {{
${body}}};
static_assert(k_scripts.size() == k_schema_version, \"one migration file per schema version\");
} // namespace

std::span<const MigrationScript> migration_scripts()
{
    return k_scripts;
}

} // namespace ostrel
")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
