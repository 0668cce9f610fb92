#pragma once

// The operations of the indexing queue that the change dispatch needs, in their least form: the
// indexing subsystem owns the queue and its worker, and these only add jobs, count them and drop
// a document's derived rows. They live in a namespace of their own so that the indexing
// subsystem's complete versions can stand beside them.

#include <cstdint>
#include <optional>
#include <string_view>

#include "util/result.hpp"

namespace ostrel {
class Database;
}

namespace ostrel::queue_ops {

// Queues a pending job `operation` ("chunk", "embed") for the document. When a pending job of the
// same document and operation exists, it stays: its priority becomes the larger of the two and
// its model id the new one when one is given. Fails with SQLite's message (also for a document
// the index does not hold).
Result<void> enqueue_indexing_job(Database& database, std::string_view document_id, std::string_view operation,
                                  std::int64_t priority, std::optional<std::int64_t> model_id);

struct QueueCounts {
    std::int64_t pending = 0;
    std::int64_t processing = 0;
    std::int64_t completed = 0;
    std::int64_t failed = 0;

    bool operator==(const QueueCounts&) const = default;
};

// The number of queue rows in each status, or the error of the first count that fails.
Result<QueueCounts> get_queue_counts(Database& database);

// Deletes the document's vectors: the rows of its chunks in each vector table their embeddings
// name (a name that is not a valid vector table name is skipped with a warning), then their
// `chunk_embeddings` rows; in one transaction. Fails with SQLite's message.
Result<void> remove_document_embeddings(Database& database, std::string_view document_id);

// Deletes the document's chunks, then its index row (its queue jobs go with it). Fails with the
// message of the first statement that fails.
Result<void> delete_document_index_entry(Database& database, std::string_view document_id);

} // namespace ostrel::queue_ops
