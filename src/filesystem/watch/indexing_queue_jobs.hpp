#pragma once

// What the change dispatch removes of a document's derived rows, in its least form. Its vectors go
// through remove_document_embeddings (database/neighbours/embedding_rollback.hpp); jobs are queued
// and counted through the indexing queue (indexing/queue/indexing_queue.hpp).

#include <string_view>

#include "util/result.hpp"

namespace ostrel {
class Database;
}

namespace ostrel::queue_ops {

// Deletes the document's chunks, then its index row (its queue jobs go with it). Fails with the
// message of the first statement that fails.
Result<void> delete_document_index_entry(Database& database, std::string_view document_id);

} // namespace ostrel::queue_ops
