#pragma once

// The authorizer of a recipe query's connection, the last of its guards: whatever the static
// check let through, SQLite asks it about every table read and function call while it prepares
// the statement, and anything but reading the three allowed tables, plain selection, recursive
// common table expressions and ordinary function calls is refused (SQLITE_DENY: the statement
// does not prepare).

#include <optional>
#include <string>

namespace ostrel {

// The first table the authorizer refused during one run, for the run's error text. The callback
// runs on the run's own thread, inside preparation (or a re-preparation during a step).
struct DeniedTableSlot {
    std::optional<std::string> table;
};

// One decision: SQLITE_OK or SQLITE_DENY for the SQLite action code `action` with its two
// arguments (a table and column for SQLITE_READ, the function's name second for
// SQLITE_FUNCTION). A refused read stores its table in the empty slot.
int authorize_sql_action(int action, const char* first, const char* second, DeniedTableSlot& slot);

// The callback in the form SQLite's authorizer hook calls; `slot` is the DeniedTableSlot.
int sql_authorizer_callback(void* slot, int action, const char* first, const char* second, const char* database,
                            const char* trigger);

} // namespace ostrel
