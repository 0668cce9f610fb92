/*
 * Prepares the index and its job queue, then hands over to the indexing worker. The stored switch
 * is read first, and nothing is changed unless it is on. The preparation goes from repairing the
 * embed status and deleting failed jobs to queueing chunk jobs and then embed jobs, each step
 * working on the database as the one before left it. These steps only log their failures, so the
 * worker is started even when some of them did not succeed.
 */
#include "app/startup_indexing.hpp"

#include <string>
#include <vector>

#include "app/background_tasks.hpp"
#include "database/database.hpp"
#include "database/setting_value.hpp"
#include "embeddings/embedding_models.hpp"
#include "indexing/indexing_worker.hpp"
#include "indexing_queue/indexing_queue.hpp"
#include "settings/ostrel_config.hpp"
#include "settings/settings_store.hpp"
#include "settings/workspace_roots.hpp"
#include "shell/app.hpp"
#include "util/log.hpp"
#include "util/workspace_path.hpp"

namespace ostrel {

namespace {

auto logger() { return log::get("ostrel_lib"); }

constexpr std::int64_t kStartupJobPriority = indexing::priority_value(indexing::JobPriority::Bulk);
constexpr std::int64_t kFallbackEmbeddingModelId = 1;

// Runs one statement without parameters and gives its row count. The statement is declared after
// the connection and is therefore destroyed first, while the connection is still held.
Result<std::int64_t> execute(Database& database, std::string_view sql)
{
    auto connection = database.lock();
    auto statement = OSTREL_TRY(connection->prepare(sql));
    return statement.execute();
}

// The roots whose indexing switch is on, resolved and normalised; unresolvable ones left out.
std::vector<std::string> indexing_roots(const OstrelConfig& config)
{
    // Settings that cannot be read are replaced by the defaults, so the task carries on with
    // whatever roots those resolve to.
    auto settings = read_user_config(config);
    auto roots_config = settings ? std::move(*settings) : default_user_config();
    return resolved_root_paths(roots_config.workspaces.roots, RootSelection::IndexingOn);
}

} // namespace

Result<std::int64_t> repair_embed_status(Database& database)
{
    // A document with chunks A and B but an embedding for A alone is left as it is; once B has one
    // too, it is marked. The first EXISTS is needed because a document without chunks has no
    // unembedded chunk either and would otherwise pass. NULL is tested by itself because in SQL a
    // comparison with NULL is not true.
    return execute(database,
                   "UPDATE document_index SET embed_status = 'embedded'\n"
                   "WHERE (embed_status IS NULL OR embed_status <> 'embedded')\n"
                   "  AND EXISTS (SELECT 1 FROM chunks c WHERE c.document_id = document_index.id)\n"
                   "  AND NOT EXISTS (SELECT 1 FROM chunks c WHERE c.document_id = document_index.id\n"
                   "                  AND NOT EXISTS (SELECT 1 FROM chunk_embeddings e WHERE e.chunk_id = c.id))");
}

Result<std::int64_t> delete_failed_jobs(Database& database)
{
    return execute(database, "DELETE FROM indexing_queue WHERE status = 'failed'");
}

Result<bool> read_indexing_enabled_logged(Database& database)
{
    auto stored = OSTREL_TRY(get_setting_value(database, "indexing_enabled"));
    if (stored)
        logger()->info("indexing_enabled setting raw value: Some(\"{}\")", *stored);
    else
        logger()->info("indexing_enabled setting raw value: None");
    // The match is exact: "True", "1" or a missing row all count as off.
    return stored && *stored == "true";
}

void startup_indexing_task(App& app, const std::shared_ptr<IndexingWorker>& worker)
{
    auto database = app.services().try_get<Database>();
    auto config = app.services().try_get<OstrelConfig>();
    if (!database || !config)
        return;

    auto enabled = read_indexing_enabled_logged(*database);
    // This tests whether the read succeeded, not the switch itself; the stored value is looked at
    // further down through *enabled.
    if (!enabled) {
        logger()->error("Failed to read indexing_enabled setting: {}", enabled.error().message());
        return;
    }
    if (!*enabled) {
        logger()->info("Indexing disabled (default), worker not started");
        return;
    }
    logger()->info("Indexing enabled, starting background worker");

    if (auto repaired = repair_embed_status(*database); !repaired)
        logger()->warn("Failed to repair embed_status: {}", repaired.error().message());
    else if (*repaired > 0)
        logger()->info("Repaired embed_status for {} fully-embedded documents", *repaired);

    // Old failures go before anything is queued, so the deletion cannot touch the jobs added
    // below.
    if (auto deleted = delete_failed_jobs(*database); !deleted)
        logger()->warn("Failed to clean up failed jobs: {}", deleted.error().message());
    else if (*deleted > 0)
        logger()->info("Cleaned up {} failed jobs from queue", *deleted);

    auto roots = indexing_roots(*config);
    // Without a root no jobs are queued, but the worker at the end still runs.
    if (!roots.empty()) {
        if (auto queued = indexing::enqueue_unchunked_documents(*database, roots, kStartupJobPriority); !queued)
            logger()->warn("Failed to schedule startup chunk jobs: {}", queued.error().message());
        else if (*queued > 0)
            logger()->info("Scheduled {} chunk jobs on startup", *queued);
    }

    // Only the embed jobs carry a model id. A model that fails to load is not logged here; the
    // fallback id simply takes its place.
    auto model = load_default_embedding_model(*database);
    std::int64_t model_id = model ? model->id : kFallbackEmbeddingModelId;
    if (!roots.empty()) {
        if (auto queued = indexing::enqueue_unembedded_documents(*database, roots, kStartupJobPriority, model_id); !queued)
            logger()->warn("Failed to schedule startup embed jobs: {}", queued.error().message());
        else if (*queued > 0)
            logger()->info("Scheduled {} embed jobs on startup", *queued);
    }

    // This comes last so that the start-up jobs are already in the queue when the worker begins.
    if (auto ran = run_indexing_worker(app, worker); !ran)
        logger()->error("Indexing worker error: {}", ran.error().message());
}

void start_startup_indexing_task(App& app, std::shared_ptr<IndexingWorker> worker)
{
    // The closure owns a share of the worker, which keeps it alive through the delay; app is only
    // referenced and must outlive it. The inner lambda borrows both from the outer one.
    app.runtime().after(kStartupIndexingDelay, [&app, worker = std::move(worker)] {
        run_job_guarded("startup_indexing_task", [&] { startup_indexing_task(app, worker); });
    });
}

} // namespace ostrel
