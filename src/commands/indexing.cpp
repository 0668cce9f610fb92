/*
 * Registers the handlers for chunking, index status, the queue, the embedding models and the
 * worker's controls, and through two further binders the rest of the indexing commands. Most
 * handlers fetch the database, decode a document id and pass both to one function of the indexing
 * namespace. Clearing a document's index takes several steps and ends with an event that tells the
 * page the new totals. The worker is a shared service: the status and control commands fail
 * without it, while clearing does without it.
 */
#include "commands/indexing.hpp"

#include "database/database.hpp"
#include "database/indexing_stats_refresh.hpp"
#include "database/neighbours/embedding_rollback.hpp"
#include "filesystem/watch/dispatch_statements.hpp"
#include "indexing/chunk_store/chunk_statements.hpp"
#include "indexing/chunk_store/run_chunk_document.hpp"
#include "indexing/index_status.hpp"
#include "indexing/indexing_worker.hpp"
#include "indexing_queue/indexing_queue.hpp"

namespace ostrel {

namespace {

using Answer = Result<nlohmann::ordered_json>;

// The counts keep this order in the answer, since ordered_json preserves insertion order. The
// function is called without a namespace in get_queue_stats, unlike the indexing::to_json
// overloads used by the neighbouring handlers.
nlohmann::ordered_json to_json(const indexing::QueueStats& stats)
{
    nlohmann::ordered_json out;
    out["pending"] = stats.pending;
    out["processing"] = stats.processing;
    out["completed"] = stats.completed;
    out["failed"] = stats.failed;
    return out;
}

nlohmann::ordered_json models_to_json(const std::vector<EmbeddingModel>& models)
{
    // Starting from an array makes an empty model list answer [] instead of null.
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const EmbeddingModel& model : models)
        out.push_back(to_json(model));
    return out;
}

// The document's vectors and chunks go, its index row and its jobs stay; the page then hears the
// refreshed totals. Each step takes the lock for itself.
Result<void> clear_document_index(App& app, Database& database, std::string_view document_id)
{
    // There is no transaction around these two steps: if clearing the chunks fails, the function
    // returns with the vectors already removed and without sending the event.
    OSTREL_TRY_VOID(remove_document_embeddings(database, document_id));
    OSTREL_TRY_VOID(clear_document_chunks(database, document_id));
    (void)recalculate_indexing_stats(database);
    // From here on nothing can fail the command, because the removal is already done. An
    // unreadable total counts as 0 and unreadable queue counts become a default QueueStats, so the
    // event is sent in either case.
    const std::int64_t embedded = read_embedded_documents_stat(database).value_or(0);
    const auto counts = indexing::get_queue_counts(database).value_or(indexing::QueueStats{});
    // The worker may not be registered, hence try_get and the null checks below: without a worker
    // both flags are false and the event still goes out.
    auto worker = app.services().try_get<IndexingWorker>();
    app.emit("indexing:stats", worker_stats_event(worker && worker->is_running(), worker && worker->is_paused(),
                                                  counts.pending, counts.processing, embedded));
    return ok();
}

} // namespace

void bind_indexing_commands(CommandHandlers& handlers)
{
    // Asynchronous: the file is read and the chunks written on the worker thread that runs it.
    handlers.bind("chunk_document", [](CommandCall& call) -> Answer {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto document_id = OSTREL_TRY(call.arg<std::string>("documentId"));
        return indexing::to_json(OSTREL_TRY(indexing::run_chunk_document(*db, document_id)));
    });

    // The status and control commands below are synchronous: a few statements, or one flag.
    handlers.bind("get_document_embedding_stats", [](CommandCall& call) -> Answer {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto document_id = OSTREL_TRY(call.arg<std::string>("documentId"));
        return indexing::to_json(OSTREL_TRY(indexing::load_document_embedding_stats(*db, document_id)));
    });

    handlers.bind("is_document_embedded", [](CommandCall& call) -> Answer {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto document_id = OSTREL_TRY(call.arg<std::string>("documentId"));
        // One embedding is enough: a count of 0 answers false, while 1 or 40 answers true. The
        // answer therefore does not say that every chunk has its vector;
        // get_document_embedding_stats is the command for details.
        return OSTREL_TRY(indexing::count_document_embeddings(*db, document_id)) > 0;
    });

    handlers.bind("is_document_chunked", [](CommandCall& call) -> Answer {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto document_id = OSTREL_TRY(call.arg<std::string>("documentId"));
        return OSTREL_TRY(indexing::is_chunked(*db, document_id));
    });

    handlers.bind("get_document_chunks", [](CommandCall& call) -> Answer {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto document_id = OSTREL_TRY(call.arg<std::string>("documentId"));
        return indexing::to_json(OSTREL_TRY(indexing::load_document_chunks(*db, document_id)));
    });

    handlers.bind("clear_document_index", [](CommandCall& call) -> Answer {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto document_id = OSTREL_TRY(call.arg<std::string>("documentId"));
        OSTREL_TRY_VOID(clear_document_index(call.app(), *db, document_id));
        return nullptr;
    });

    handlers.bind("get_indexing_stats", [](CommandCall& call) -> Answer {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        // The statistics are not unwrapped with OSTREL_TRY, so a missing database service is the
        // only error this handler itself returns.
        return indexing::to_json(indexing::load_indexing_stats(*db));
    });

    handlers.bind("get_queue_stats", [](CommandCall& call) -> Answer {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        // The same counts as in the event of clear_document_index, but here a failed query is
        // reported and not replaced by defaults.
        return to_json(OSTREL_TRY(indexing::get_queue_counts(*db)));
    });

    handlers.bind("schedule_document_indexing", [](CommandCall& call) -> Answer {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto document_id = OSTREL_TRY(call.arg<std::string>("documentId"));
        auto priority = OSTREL_TRY(call.optional_arg<std::int32_t>("priority"));
        // A number from the page goes through normalize_priority first, so the raw value never
        // reaches the queue. Without a number the job gets the Opened priority.
        const auto step = priority ? indexing::normalize_priority(*priority) : indexing::JobPriority::Opened;
        return OSTREL_TRY(indexing::schedule_indexing_job(*db, document_id, "chunk", step, std::nullopt));
    });

    handlers.bind("get_embedding_models", [](CommandCall& call) -> Answer {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        return models_to_json(OSTREL_TRY(indexing::list_available_embedding_models(*db)));
    });

    handlers.bind("get_default_embedding_model", [](CommandCall& call) -> Answer {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        return to_json(OSTREL_TRY(indexing::query_default_embedding_model(*db)));
    });

    handlers.bind("set_default_embedding_model", [](CommandCall& call) -> Answer {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto name = OSTREL_TRY(call.arg<std::string>("modelName"));
        // The model is chosen by its name; a failure is returned to the page, and the null below
        // then means that the change succeeded.
        OSTREL_TRY_VOID(indexing::set_default_model_by_name(*db, name));
        return nullptr;
    });

    handlers.bind("get_worker_status", [](CommandCall& call) -> Answer {
        // require makes a missing worker an error here, so the page cannot mistake it for a worker
        // that is registered but stopped.
        auto worker = OSTREL_TRY(call.require<IndexingWorker>("worker"));
        nlohmann::ordered_json status;
        // The three values come from separate calls, so they are not one snapshot: the worker may
        // move on to another job between two of them.
        status["isRunning"] = worker->is_running();
        status["isPaused"] = worker->is_paused();
        status["currentJobId"] = worker->current_job_id();
        return status;
    });

    handlers.bind("pause_indexing_worker", [](CommandCall& call) -> Answer {
        // OSTREL_TRY yields the worker's handle, so the call chains onto it; without a worker the
        // handler returns before pause is reached.
        OSTREL_TRY(call.require<IndexingWorker>("worker"))->pause();
        return nullptr;
    });

    handlers.bind("resume_indexing_worker", [](CommandCall& call) -> Answer {
        OSTREL_TRY(call.require<IndexingWorker>("worker"))->resume();
        return nullptr;
    });

    // The result of stop is dropped on purpose by the cast, so the answer is null whatever stop
    // reports. The matching start_indexing_worker is bound in the maintenance group, because it
    // needs the database as well.
    handlers.bind("stop_indexing_worker", [](CommandCall& call) -> Answer {
        (void)OSTREL_TRY(call.require<IndexingWorker>("worker"))->stop();
        return nullptr;
    });

    // Both groups go into the same handler table, so a caller of this function must not bind them
    // a second time.
    bind_document_indexing_commands(handlers);
    bind_embedding_maintenance_commands(handlers);
}

} // namespace ostrel
