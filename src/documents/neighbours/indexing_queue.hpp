#pragma once

// Queuing one indexing job, as the indexing service does it (it owns the queue; these
// operations only add to it). Priorities: 0 bulk, 5 background, 10 modified, 15 opened,
// 20 immediate.

#include <cstdint>
#include <optional>
#include <string_view>

#include "util/result.hpp"

namespace ostrel {
class Database;
}

namespace ostrel::documents {

// Queues a pending job `operation` ("chunk", "embed") for the document. A document has at most one
// pending job per operation: a second request keeps the higher priority and the newer model id
// unless that is null. Fails with the database's message.
Result<void> enqueue_indexing_job(Database& database, std::string_view document_id, std::string_view operation,
                                  std::int32_t priority, std::optional<std::int64_t> model_id);

} // namespace ostrel::documents
