#pragma once

// The indexing queue: the durable list of work for the indexing worker, one `indexing_queue` row
// per job. Its rules live in its statements: at most one pending job per document and operation
// (a second enqueue merges into the first, which keeps its id, age and place in line), the most
// urgent and then the oldest job first, an attempt counter that the claim increments.
//
// Every function takes the database lock for its own duration and gives SQLite's error
// unchanged. Callers: the worker (claim, outcomes, reset), the commands, the watcher, the
// document files and the start-up task (enqueues).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace ostrel {
class Connection;
class Database;
} // namespace ostrel

namespace ostrel::indexing {

// The priority scale; higher runs first.
enum class JobPriority : std::int32_t {
    Bulk = 0,        // whole-workspace scheduling (start-up, re-chunk after a clear, re-embed)
    Background = 5,  // the column's default; the embedding after a single file was indexed
    Modified = 10,   // the embedding after a save
    Opened = 15,     // a document the page asked for; a newly created document's chunking
    Immediate = 20,  // the top of the scale
};

// Any integer onto the scale: each step keeps its value, others go down to the step below,
// with the ends held (below 5 gives 0, 20 and above gives 20).
JobPriority normalize_priority(std::int64_t priority);

constexpr std::int32_t priority_value(JobPriority priority) { return static_cast<std::int32_t>(priority); }

// A job as the worker holds it, read from its row.
struct IndexingJob {
    std::int64_t id = 0;
    std::string document_id;
    std::string operation;
    std::int32_t priority = 0;
    std::string status;
    std::optional<std::int64_t> model_id;
    std::optional<std::string> error_message;
    std::int32_t attempts = 0; // claims so far, this one included
    std::optional<std::string> created_at;
    std::optional<std::string> started_at;
    std::optional<std::string> completed_at;
};

struct QueueStats {
    std::int64_t pending = 0;
    std::int64_t processing = 0;
    std::int64_t completed = 0;
    std::int64_t failed = 0;

    bool operator==(const QueueStats&) const = default;
};

// Queues one pending job, or merges into the document's pending job of that operation (the
// higher priority wins; a given model id replaces the job's own). Gives the id of the job that
// now stands for the request, inserted or merged into. A document without an index row, or a
// model id without a model row, is refused by the foreign keys.
Result<std::int64_t> enqueue_indexing_job(Database& database, std::string_view document_id,
                                          std::string_view operation, std::int64_t priority,
                                          std::optional<std::int64_t> model_id);

// The same on a connection whose lock the caller holds, inside the caller's transaction when it
// has one (a chunk sync queues the embedding of its new chunks in its own commit this way).
Result<std::int64_t> enqueue_indexing_job(Connection& connection, std::string_view document_id,
                                          std::string_view operation, std::int64_t priority,
                                          std::optional<std::int64_t> model_id);

// The same, for callers that speak in steps of the scale.
Result<std::int64_t> schedule_indexing_job(Database& database, std::string_view document_id,
                                           std::string_view operation, JobPriority priority,
                                           std::optional<std::int64_t> model_id);

// A 'chunk' job without a model for every indexed document under one of `roots` (normalised
// folder texts) that has no chunk, whose path has no "/.config/" folder, that is no playbook file
// and that has no pending or processing chunk job. One statement per root, all under one hold
// of the lock and without a transaction: the first failing root ends the call, and what the
// roots before it added stays. Gives the number of jobs added.
Result<std::int64_t> enqueue_unchunked_documents(Database& database, const std::vector<std::string>& roots,
                                                 std::int64_t priority);

// One 'embed' job with `model_id` for every document under one of `roots` that has a chunk
// without an embedding row and no pending or processing embed job. As above otherwise.
Result<std::int64_t> enqueue_unembedded_documents(Database& database, const std::vector<std::string>& roots,
                                                  std::int64_t priority, std::int64_t model_id);

// 0 without touching the database for no roots; otherwise enqueue_unembedded_documents.
Result<std::int64_t> schedule_embedding_for_roots(Database& database, std::int64_t priority,
                                                  const std::vector<std::string>& roots, std::int64_t model_id);

// Makes the most urgent, then oldest, pending job 'processing' in the statement that picks it,
// so two claimers never get the same job; its attempts already count this claim. None when no
// job is pending.
Result<std::optional<IndexingJob>> claim_next_job(Database& database);

Result<void> complete_job(Database& database, std::int64_t id);
Result<void> fail_job(Database& database, std::int64_t id, std::string_view error_message);
// A failed job back to pending with its attempts kept and its old age.
Result<void> retry_failed_job(Database& database, std::int64_t id);
// A claimed job that was not started goes back without its attempt counted.
Result<void> requeue_interrupted_job(Database& database, std::int64_t id);

// Every job 'processing' since before `minutes` ago goes back to pending, attempts kept. Gives
// the number of jobs reset.
Result<std::int64_t> reset_stuck_jobs(Database& database, std::int64_t minutes);

// The counts by status, read under one hold of the lock.
Result<QueueStats> get_queue_counts(Database& database);

} // namespace ostrel::indexing
