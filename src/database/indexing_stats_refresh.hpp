#pragma once

#include "util/result.hpp"

namespace ostrel {

class Connection;
class Database;

// Recomputes the five counters of `indexing_stats` from the tables (total_documents,
// chunked_documents, embedded_documents, total_chunks, embedded_chunks), each with `updated_at`
// now. Takes the lock and runs the five updates in one transaction, so the counters are either all
// refreshed or, on failure, all left as they were; fails with SQLite's message.
Result<void> recalculate_indexing_stats(Database& database);

// The same refresh on a connection whose lock the caller holds, inside whatever transaction the
// caller has open (or none: then each update stands alone).
Result<void> recalculate_indexing_stats_in(Connection& connection);

} // namespace ostrel
