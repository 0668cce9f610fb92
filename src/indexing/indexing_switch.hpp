#pragma once

// The switch of background indexing: the row `indexing_enabled` of the key-value table
// `settings`. It is on only when the row holds exactly "true"; a missing row, "false", "TRUE",
// " true" or anything else is off. Each statement holds the database lock for itself only.

#include "util/result.hpp"

namespace ostrel {

class Database;

// True when the stored switch is exactly "true"; SQLite's error otherwise.
Result<bool> read_indexing_enabled(Database& database);

// Stores "true" or "false" with `updated_at` now (an upsert; a row exists afterwards).
Result<void> store_indexing_enabled(Database& database, bool enabled);
// The same with the literal "true" and "false".
Result<void> store_indexing_on(Database& database);
Result<void> store_indexing_off(Database& database);

} // namespace ostrel
