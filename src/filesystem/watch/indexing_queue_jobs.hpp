#pragma once

// What the change dispatch removes of a document's derived rows, in their least form. Jobs are
// queued and counted through the indexing queue (indexing/queue/indexing_queue.hpp).

#include <string_view>

#include "util/result.hpp"

namespace ostrel {
class Database;
}

namespace ostrel::queue_ops {

// Deletes the document's vectors: the rows of its chunks in each vector table their embeddings
// name (a name that is not a valid vector table name is skipped with a warning), then their
// `chunk_embeddings` rows; in one transaction. Fails with SQLite's message.
Result<void> remove_document_embeddings(Database& database, std::string_view document_id);

// Deletes the document's chunks, then its index row (its queue jobs go with it). Fails with the
// message of the first statement that fails.
Result<void> delete_document_index_entry(Database& database, std::string_view document_id);

} // namespace ostrel::queue_ops
