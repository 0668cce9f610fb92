#pragma once

#include "util/result.hpp"

struct sqlite3;

namespace ostrel {

// The error of the last failed call on `connection`, with SQLite's own message text ("no such
// table: x", "database is locked"). `code` is the result code of the failed call; it names the
// failure when the connection holds no message (for example before it was opened).
Error sqlite_error(sqlite3* connection, int code);

} // namespace ostrel
