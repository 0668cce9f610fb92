#pragma once

// Which vector table holds the embeddings in use: the setting `active_vec_table` when it is a
// valid vector table name, else the table of the default embedding model's width.

#include "database/vec_tables.hpp"
#include "util/result.hpp"

namespace ostrel {
class Connection;
class Database;
} // namespace ostrel

namespace ostrel::indexing {

// An invalid setting is logged as a warning (target ostrel_lib::services::embedding_providers)
// and passed over. Fails with the database's text when the setting cannot be read, or when it is
// missing or invalid and no default model row can be read. The table's existence is not checked.
Result<VecTableName> resolve_active_vec_table(Connection& connection);
Result<VecTableName> resolve_active_vec_table(Database& database);

} // namespace ostrel::indexing
