/*
 * Prefers the connection's own detailed message and falls back to SQLite's generic text for
 * `code`.
 */
#include "database/sqlite_error.hpp"

#include "sqlite3.h"

namespace ostrel {

Error sqlite_error(sqlite3* connection, int code)
{
    if (connection != nullptr && sqlite3_errcode(connection) != SQLITE_OK)
        return Error(sqlite3_errmsg(connection));
    return Error(sqlite3_errstr(code));
}

} // namespace ostrel
