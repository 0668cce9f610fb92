#pragma once

// Where the vectors in use live: the vector table named by the setting `active_vec_table` when it
// is a valid vector table name, else the table of the default embedding model's width. Only
// `create_vec_table_for_model` (and the opening of the database) change the setting.

#include <cstdint>

#include "database/vec_tables.hpp"
#include "util/result.hpp"

namespace ostrel {
class Connection;
class Database;
} // namespace ostrel

namespace ostrel::embeddings {

// An invalid setting is logged as a warning (target ostrel_lib::services::embedding_providers)
// and passed over, never rewritten. Fails with the database's text when the setting cannot be
// read, or when it is missing or invalid and no default model row can be read ("Query returned no
// rows"). The table's existence is not checked: a statement on a missing table fails on its own.
Result<VecTableName> resolve_active_vec_table(Connection& connection);
Result<VecTableName> resolve_active_vec_table(Database& database);

// Creates the vector table of `dimensions` floats unless it exists (an existing one keeps its
// rows) and records it in `active_vec_table`, under one hold of the lock. Fails with the
// database's text; when the table cannot be created the setting stays as it was.
Result<VecTableName> create_vec_table_for_model(Database& database, std::uint32_t dimensions);

} // namespace ostrel::embeddings
