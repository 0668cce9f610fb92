/*
 * Changes the stored indexing switch and the worker's running state together, and fills the queue
 * when semantic search is turned on. Enabling goes from the model check through the stored switch
 * and the worker start to scanning the roots and queueing; files must enter the index before the
 * queueing, since the enqueue statements select from indexed documents. Disabling stops the worker
 * and waits for it before the switch is stored. On success each path announces the new state.
 */
#include "indexing/semantic_search_switch.hpp"

#include "database/database.hpp"
#include "embeddings/embedding_models.hpp"
#include "engine/embedding_server.hpp"
#include "indexing/document_intake.hpp"
#include "indexing/indexing_roots.hpp"
#include "indexing/indexing_switch.hpp"
#include "indexing/indexing_worker.hpp"
#include "indexing_queue/indexing_queue.hpp"
#include "settings/ostrel_config.hpp"
#include "settings/settings_store.hpp"
#include "settings/workspace_roots.hpp"
#include "shell/app.hpp"
#include "util/log.hpp"

namespace ostrel {

namespace {

auto logger() { return log::get("ostrel_lib::commands::settings"); }

// Runs the worker on the runtime; its failure is logged, nobody waits for it.
void spawn_worker_start(App& app, const std::shared_ptr<IndexingWorker>& worker)
{
    // The task holds its own share of the worker, which keeps it alive for the run; app is held by
    // reference and must outlive the task.
    app.runtime().spawn([&app, worker] {
        if (auto started = run_indexing_worker(app, worker); !started)
            logger()->error("Failed to start indexing worker: {}", started.error().message());
    });
}

Result<void> announce(App& app, bool enabled)
{
    app.emit(std::string(kIndexingSettingsChanged), enabled);
    return ok();
}

} // namespace

Result<void> set_indexing_enabled(App& app, Database& database, const std::shared_ptr<IndexingWorker>& worker,
                                  bool enabled)
{
    OSTREL_TRY_VOID(store_indexing_enabled(database, enabled));
    // Asking for the state the worker is already in starts and stops nothing; the switch is still
    // stored and announced.
    if (enabled && !worker->is_running()) {
        logger()->info("Indexing enabled by user, starting worker");
        spawn_worker_start(app, worker);
    } else if (!enabled && worker->is_running()) {
        logger()->info("Indexing disabled by user, stopping worker");
        worker->stop();
    }
    return announce(app, enabled);
}

nlohmann::ordered_json to_json(const EnableSemanticSearchResult& result)
{
    nlohmann::ordered_json out;
    out["model"] = result.model;
    out["documentsScheduled"] = result.documents_scheduled;
    return out;
}

Result<EnableSemanticSearchResult> enable_semantic_search(App& app, Database& database,
                                                          const std::shared_ptr<IndexingWorker>& worker)
{
    auto model = OSTREL_TRY(load_default_embedding_model(database));
    auto embedder = OSTREL_TRY(engine::local_embedder_for_model(app, model.name));
    // Having an embedder does not prove that it can embed, so it is tried here, before the first
    // stored change.
    if (!embedder->probe())
        return fail("The embedding model '", model.name,
                    "' isn't ready. Download it in Settings → Models to enable semantic search.");

    OSTREL_TRY_VOID(store_indexing_on(database));
    if (!worker->is_running()) {
        logger()->info("Semantic search enabled, starting worker");
        spawn_worker_start(app, worker);
    }

    auto roots = read_workspace_roots(app);
    // Without a registered intake no new files enter the index, but documents already in it can
    // still be queued below.
    if (auto intake = app.services().try_get<DocumentIntake>())
        for (const auto& file : collect_root_files(roots, *intake))
            (void)intake->index_document_file(file); // a file that cannot be indexed is left out

    auto folders = resolved_root_paths(roots, RootSelection::IndexingOn);
    std::int64_t chunk_jobs = 0;
    std::int64_t embed_jobs = 0;
    if (!folders.empty()) {
        // A document without chunks can get only a chunk job here, as the embed query starts from
        // existing chunks; one with 10 chunks, 3 of them without vectors, gets at most one embed
        // job.
        chunk_jobs = OSTREL_TRY(indexing::enqueue_unchunked_documents(database, folders, 0));
        embed_jobs = OSTREL_TRY(indexing::enqueue_unembedded_documents(database, folders, 0, model.id));
    }
    logger()->info("Semantic search enabled: model={}, {} chunk + {} embed jobs scheduled", model.name, chunk_jobs,
                   embed_jobs);
    OSTREL_TRY_VOID(announce(app, true));
    return EnableSemanticSearchResult{model.name, static_cast<std::uint64_t>(chunk_jobs)};
}

Result<void> disable_semantic_search(App& app, Database& database, IndexingWorker& worker)
{
    if (worker.stop())
        logger()->info("Semantic search disabled, stopping worker");
    // The wait comes before the store and the announcement, so the job in hand is done when the
    // page hears of the new state.
    wait_for_worker_idle(worker);
    OSTREL_TRY_VOID(store_indexing_off(database));
    OSTREL_TRY_VOID(announce(app, false));
    logger()->info("Semantic search disabled, embeddings preserved");
    return ok();
}

std::vector<std::filesystem::path> collect_root_files(const std::vector<WorkspaceRoot>& roots, DocumentIntake& intake)
{
    std::vector<std::filesystem::path> files;
    for (const auto& folder : resolved_root_paths(roots, RootSelection::IndexingOn)) {
        auto listed = intake.scan_markdown_files(folder);
        // One root that cannot be scanned must not keep the others from being indexed.
        if (!listed)
            continue;
        files.insert(files.end(), listed->begin(), listed->end());
    }
    return files;
}

} // namespace ostrel
