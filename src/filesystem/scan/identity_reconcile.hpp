#pragma once

// Re-keying the index when a document's id on disk differs from its index id. The file is the
// truth: the index (and every table that refers to the document) takes the id on disk, unless
// that id is already held by another index row, in which case the index keeps its id.

#include <string_view>

#include "util/result.hpp"

namespace ostrel {

class Database;

enum class ReconcileOutcome {
    Rekeyed,  // the index now uses the id found on disk
    Declined, // the index's id stays
};

// For the file with normalised path `path`, index id `index_id` and disk id `disk_id`, under one
// hold of the lock and in one transaction: when no other row holds `disk_id` (or its row names
// this path), the `document_index` row and the `document_id` of `chunks`, `indexing_queue`,
// `chat_messages`, `draft_snapshots` and `request_cost_log` are rewritten from `index_id` to
// `disk_id`, with foreign keys checked at commit; when another row holds it (a stale row of a
// moved file, or a live file that carries the same id) nothing changes and the outcome is
// Declined (logged as a warning). Fails with SQLite's message, or with "reconcile aborted:
// expected exactly 1 document_index row for id <index_id> (<path>), updated <n>"; a failure
// leaves the database as it was.
Result<ReconcileOutcome> reconcile_document_identity(Database& database, std::string_view path,
                                                     std::string_view index_id, std::string_view disk_id);

} // namespace ostrel
