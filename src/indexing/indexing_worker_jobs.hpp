#pragma once

// The work of one claimed job: the dispatch by operation and the chunk and embed steps, with the
// progress records they emit on the way. They run on the thread of the worker's turn (a thread
// of the blocking pool) and take the database lock per statement.

#include <string_view>

#include "indexing_queue/indexing_queue.hpp"
#include "util/result.hpp"

namespace ostrel {
class App;
class Database;
} // namespace ostrel

namespace ostrel::indexing {

// The attempts a job gets: a failure below this many is retried.
inline constexpr std::int32_t kMaxJobAttempts = 3;

// The outcome text of a job claimed more often than it may run: each earlier attempt ended the
// program (or was cut short) before its outcome was recorded. Such a job is failed, not run again.
inline constexpr std::string_view kUnfinishedAttemptsMessage =
    "Stopped after 3 attempts that did not finish: the program ended during each of them";

// Emits "indexing:progress": jobId, documentId, operation, status, progress, message.
void emit_job_progress(App& app, const IndexingJob& job, std::string_view operation, std::string_view status,
                       float progress, std::string_view message);

// True when the error names a failed foreign-key check: its text holds "FOREIGN KEY constraint
// failed" or "Error code 787".
bool is_foreign_key_error(const Error& error);

// Carries the job out: nothing for a document the index no longer has ("Skipping job ..."),
// else by operation, compared exactly: chunk, embed, reindex (vectors and chunks removed, then
// chunked again), delete (vectors and chunks removed); any other fails with "Unknown operation: ".
Result<void> carry_out_job(App& app, Database& database, const IndexingJob& job);

// The chunk step: the document's file read (a failure logged and read as empty), a blank text
// skipped, the chunks synchronised, and the embedding queued when there is anything to embed, or
// the document marked embedded when there is not.
Result<void> process_chunk_job(App& app, Database& database, const IndexingJob& job);

// The embed step: the job's model (else the default), its local embedder, and the document's
// chunks without a vector embedded; the document is then marked embedded.
Result<void> process_embed_job(App& app, Database& database, const IndexingJob& job);

} // namespace ostrel::indexing
