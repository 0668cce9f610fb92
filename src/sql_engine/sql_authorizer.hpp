#pragma once

// The authorizer of a recipe query's connection, the last of its guards: whatever the static
// check let through, SQLite asks it about every table read and function call while it prepares
// the statement, and anything but reading the three allowed tables, plain selection, recursive
// common table expressions and ordinary function calls is refused (SQLITE_DENY: the statement
// does not prepare).

#include <optional>
#include <string>
#include <vector>

namespace ostrel {

// What the authorizer knows of one run and what it leaves for the run's error text. The callback
// runs on the run's own thread, inside preparation (or a re-preparation during a step).
struct QueryAuthorization {
    // The names the query's `with` clauses define, as the static check found them, and the
    // tables and views of the database. SQLite asks about a name of the `from` clause that gives
    // no column (as in "select count(*) from r") with an empty column name: for a name that is the
    // query's own and no table or view, nothing is read. (A table of such a name is refused: the
    // question looks the same for the table in an outer query that the name does not cover.)
    std::vector<std::string> common_table_names;
    std::vector<std::string> schema_tables;
    // The first table the authorizer refused.
    std::optional<std::string> denied_table;
};

// One decision: SQLITE_OK or SQLITE_DENY for the SQLite action code `action` with its two
// arguments (a table and column for SQLITE_READ, the function's name second for
// SQLITE_FUNCTION) and the database name SQLite gives (null when the query names none). A
// refused read stores its table when none is stored yet.
int authorize_sql_action(int action, const char* first, const char* second, const char* database,
                         QueryAuthorization& authorization);

// The callback in the form SQLite's authorizer hook calls; `authorization` is the
// QueryAuthorization.
int sql_authorizer_callback(void* authorization, int action, const char* first, const char* second,
                            const char* database, const char* trigger);

} // namespace ostrel
