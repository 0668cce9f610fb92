#pragma once

// The start-up indexing task, run once 2 s after start-up: when background indexing is switched
// on (the `settings` row `indexing_enabled` holds exactly "true"), it repairs the index's embed
// status, drops failed jobs, queues the jobs missing under the indexing roots and starts the
// indexing worker.

#include <cstdint>
#include <memory>

#include "util/result.hpp"

namespace ostrel {

class App;
class Database;
class IndexingWorker;

// Sets `embed_status` to 'embedded' (one UPDATE) on every `document_index` row not already so
// marked (NULL included) that has at least one chunk and whose every chunk has at least one row in
// `chunk_embeddings`, whatever the model. Gives the number of rows changed, or SQLite's error.
Result<std::int64_t> repair_embed_status(Database& database);

// "DELETE FROM indexing_queue WHERE status = 'failed'"; gives the number of rows deleted.
Result<std::int64_t> delete_failed_jobs(Database& database);

// Reads the switch and logs the stored value ("indexing_enabled setting raw value: Some(\"<value>\")"
// or "... None"); true only for exactly "true". Fails with SQLite's error.
Result<bool> read_indexing_enabled_logged(Database& database);

// The task's body, on the calling thread, with `Database` and `OstrelConfig` from the registry:
// the switch off logs "Indexing disabled (default), worker not started" and ends; on, it logs
// "Indexing enabled, starting background worker", repairs, cleans up, queues (priority 0, embed
// jobs with the default embedding model's id, 1 when it cannot be read) when an indexing root
// exists, and starts `worker`. Every step's failure is logged and the next step runs; a switch that
// cannot be read ends the task ("Failed to read indexing_enabled setting: <error>").
void startup_indexing_task(App& app, const std::shared_ptr<IndexingWorker>& worker);

// startup_indexing_task on a worker, once, kStartupIndexingDelay from now.
void start_startup_indexing_task(App& app, std::shared_ptr<IndexingWorker> worker);

} // namespace ostrel
