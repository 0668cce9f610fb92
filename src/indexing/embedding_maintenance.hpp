#pragma once

// Maintenance of the semantic index as a whole, and starting the one worker.
//
// Clearing and switching must not delete vectors while the worker is inside a job: clearing
// clears the worker's running flag, switching sets its paused flag, and both then wait until the
// worker's run lock is free (`wait_for_worker_idle`) before any vector is touched. The flags keep
// the worker from starting a new job meanwhile; the lock is not held while they clear. A switch
// clears the paused flag again on every way out after it set it, so it never leaves the worker
// paused (an earlier pause by the user included).
//
// Each clearing step holds the database lock from its first statement to its last, but is no
// transaction: a failure in the middle leaves the statements before it done. Vector table names
// read from the database are put into SQL only when they pass the name rule. Log target:
// ostrel_lib::commands::indexing.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace ostrel {

class App;
class Database;
class IndexingWorker;
class OstrelConfig;

struct ClearEmbeddingsResult {
    std::int64_t chunks_cleared = 0;     // `chunks` rows counted before the clear
    std::int64_t embeddings_cleared = 0; // `chunk_embeddings` rows counted before the clear
};

// {"chunksCleared", "embeddingsCleared"}.
nlohmann::ordered_json to_json(const ClearEmbeddingsResult& result);

struct SwitchModelResult {
    std::string old_model;
    std::string new_model;
    std::int64_t documents_scheduled = 0; // embed jobs queued for the new model
};

// {"oldModel", "newModel", "documentsScheduled"}.
nlohmann::ordered_json to_json(const SwitchModelResult& result);

// Stops the worker and waits for it to be idle, counts chunks and vector records (a failed count
// is 0), then deletes every vector record, the rows of every validly named vector table that the
// records name or that is the active one, every chunk, every document's embed status and the
// completed and failed jobs; pending and processing jobs stay. Recalculates the statistics and
// sends "indexing:stats". When indexing is on, every unchunked document under the indexing roots is
// queued for chunking (priority 0; an unreadable settings file or a failed enqueue schedules
// none) and the worker started anew. Fails with SQLite's text of the failed deletion or of the
// statistics; the worker then stays stopped and nothing is rescheduled.
Result<ClearEmbeddingsResult> clear_all_embeddings(App& app, Database& database,
                                                   const std::shared_ptr<IndexingWorker>& worker);

// Makes the installed embedding model `model_name` the default. Refused without pausing anything
// when there is no default model, when `model_name` is the default already ("Already using this
// model") or has no row ("Model not found: ..."). Otherwise the worker is paused until it is idle;
// the model's embedder must exist and answer its probe ("Model '<name>' is not available. Download
// it in Settings → Models first."); then the vectors of the active table, every vector record,
// every embed status and the pending and failed embed jobs go (the chunks stay), the statistics are
// recalculated, the model becomes the only default with its own vector table active, and every
// document with chunks under the indexing roots gets an embed job for it (priority 0; none when the
// settings cannot be read, with a warning). The pause is lifted at the end and on every failure
// after it was set. Neither starts nor stops the worker.
Result<SwitchModelResult> switch_embedding_model(App& app, Database& database, IndexingWorker& worker,
                                                 const OstrelConfig& config, std::string_view model_name);

// Starts the worker on the runtime unless it runs or indexing is off (or unreadable, logged at
// debug level "start_indexing_worker: skipped — indexing disabled"); does not wait for it. A run
// that ends with an error logs "Indexing worker error: <text>".
void start_indexing_worker(App& app, Database& database, const std::shared_ptr<IndexingWorker>& worker);

} // namespace ostrel
