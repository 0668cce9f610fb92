#pragma once

// Filling the indexing queue for whole workspace roots: the jobs that are missing for the
// documents under them. Each function runs one statement per root, all under one hold of the
// database lock and without a transaction: the first failing root ends the call with its error,
// and the jobs added for the roots before it stay.

#include <cstdint>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace ostrel {

class Database;

// Queues a pending 'chunk' job with `priority` for every indexed document under one of `roots`
// (normalised folder texts) that has no chunk, whose path has no "/.config/" folder, that is no
// playbook file ("*.playbook.md" whose name is more than that suffix, letter case ignored) and
// that has no pending or processing chunk job. Gives the number of jobs added.
Result<std::int64_t> enqueue_unchunked_documents(Database& database, const std::vector<std::string>& roots,
                                                 std::int64_t priority);

// Queues one pending 'embed' job with `priority` and `model_id` for every document under one of
// `roots` that has a chunk without an embedding and no pending or processing embed job. Gives
// the number of jobs added.
Result<std::int64_t> enqueue_unembedded_documents(Database& database, const std::vector<std::string>& roots,
                                                  std::int64_t priority, std::int64_t model_id);

} // namespace ostrel
