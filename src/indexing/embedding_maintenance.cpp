#include "indexing/embedding_maintenance.hpp"

#include <optional>
#include <set>
#include <vector>

#include "database/database.hpp"
#include "database/indexing_stats_refresh.hpp"
#include "database/vec_tables.hpp"
#include "embeddings/active_vec_table.hpp"
#include "embeddings/embedding_models.hpp"
#include "engine/embedding_server.hpp"
#include "indexing/indexing_roots.hpp"
#include "indexing/indexing_switch.hpp"
#include "indexing/indexing_worker.hpp"
#include "indexing_queue/indexing_queue.hpp"
#include "settings/settings_store.hpp"
#include "settings/workspace_roots.hpp"
#include "shell/app.hpp"
#include "util/log.hpp"

namespace ostrel {

namespace {

auto logger() { return log::get("ostrel_lib::commands::indexing"); }

// A name read from the database, for a log line: as a JSON string, so that it cannot break the
// line or pass for other text.
std::string shown_name(std::string_view name)
{
    return nlohmann::json(std::string(name)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::int64_t count_rows(Connection& connection, std::string_view sql) { return connection.query_int64(sql).value_or(0); }

// The active vector table's name as stored; none when it cannot be read or there is none.
std::optional<std::string> stored_active_vec_table(Connection& connection)
{
    return connection.query_text("SELECT value FROM settings WHERE key = 'active_vec_table'").value_or(std::nullopt);
}

// Every vector table name the vector records name, and the active one, each once.
std::set<std::string> vec_tables_to_empty(Connection& connection)
{
    std::set<std::string> names;
    if (auto statement = connection.prepare("SELECT DISTINCT vec_table FROM chunk_embeddings")) {
        while (statement->step().value_or(false))
            if (auto name = statement->get<std::optional<std::string>>(0); name && *name)
                names.insert(**name);
    }
    if (auto active = stored_active_vec_table(connection))
        names.insert(*active);
    return names;
}

Result<void> clear_all_embedding_data(Database& database)
{
    auto connection = database.lock();
    const std::set<std::string> tables = vec_tables_to_empty(*connection);
    OSTREL_TRY_VOID(connection->execute_batch("DELETE FROM chunk_embeddings"));
    for (const std::string& text : tables) {
        auto name = VecTableName::parse(text);
        if (!name) {
            logger()->warn("clear_all_embeddings: skipping invalid vec table name {}", shown_name(text));
            continue;
        }
        // A table that cannot be emptied (missing, say) holds only vectors no record names.
        (void)connection->execute_batch(str_cat("DELETE FROM ", name->quoted()));
    }
    OSTREL_TRY_VOID(connection->execute_batch("DELETE FROM chunks"));
    OSTREL_TRY_VOID(connection->execute_batch(
        "UPDATE document_index SET embed_status = NULL WHERE embed_status IS NOT NULL"));
    OSTREL_TRY_VOID(connection->execute_batch("DELETE FROM indexing_queue WHERE status IN ('completed', 'failed')"));
    return ok();
}

// The vectors of the active table and every vector record; the chunks stay, and the embed jobs
// still waiting (which were meant for the old model) go.
Result<void> clear_active_embeddings(Database& database)
{
    auto connection = database.lock();
    const std::optional<std::string> active = stored_active_vec_table(*connection);
    OSTREL_TRY_VOID(connection->execute_batch("DELETE FROM chunk_embeddings"));
    if (active) {
        if (auto name = VecTableName::parse(*active))
            (void)connection->execute_batch(str_cat("DELETE FROM ", name->quoted()));
        else
            logger()->warn("switch_embedding_model: invalid active_vec_table {} — skipping clear", shown_name(*active));
    }
    OSTREL_TRY_VOID(connection->execute_batch(
        "UPDATE document_index SET embed_status = NULL WHERE embed_status IS NOT NULL"));
    OSTREL_TRY_VOID(connection->execute_batch(
        "DELETE FROM indexing_queue WHERE operation = 'embed' AND status IN ('pending', 'failed')"));
    return ok();
}

Result<void> mark_default_embedding_model(Database& database, std::string_view model_name)
{
    auto connection = database.lock();
    OSTREL_TRY_VOID(connection->execute_batch("UPDATE embedding_models SET is_default = 0"));
    auto statement = OSTREL_TRY(connection->prepare("UPDATE embedding_models SET is_default = 1 WHERE name = ?1"));
    OSTREL_TRY_VOID(statement.bind(1, model_name));
    OSTREL_TRY(statement.execute());
    return ok();
}

// Runs the worker on the runtime; nobody waits for it, and its failure is logged with `prefix`.
void spawn_worker_run(App& app, const std::shared_ptr<IndexingWorker>& worker, const char* prefix)
{
    app.runtime().spawn([&app, worker, prefix] {
        if (auto run = run_indexing_worker(app, worker); !run)
            logger()->error("{}{}", prefix, run.error().message());
    });
}

// The switch with the worker paused and idle; the caller lifts the pause whatever this gives.
Result<std::int64_t> switch_while_paused(App& app, Database& database, const OstrelConfig& config,
                                         const EmbeddingModel& model)
{
    auto embedder = OSTREL_TRY(engine::local_embedder_for_model(app, model.name));
    if (!embedder->probe())
        return fail("Model '", model.name, "' is not available. Download it in Settings → Models first.");
    embedder.reset();
    OSTREL_TRY_VOID(clear_active_embeddings(database));
    OSTREL_TRY_VOID(recalculate_indexing_stats(database));
    OSTREL_TRY_VOID(mark_default_embedding_model(database, model.name));
    OSTREL_TRY(embeddings::create_vec_table_for_model(database, static_cast<std::uint32_t>(model.dimensions)));

    std::vector<WorkspaceRoot> roots;
    if (auto settings = read_user_config(config))
        roots = std::move(settings->workspaces.roots);
    else
        logger()->warn("switch_embedding_model: failed to load user config ({}); re-embed will be skipped",
                       settings.error().message());
    return indexing::schedule_embedding_for_roots(database, indexing::priority_value(indexing::JobPriority::Bulk),
                                                  resolved_root_paths(roots, RootSelection::IndexingOn), model.id);
}

} // namespace

nlohmann::ordered_json to_json(const ClearEmbeddingsResult& result)
{
    nlohmann::ordered_json out;
    out["chunksCleared"] = result.chunks_cleared;
    out["embeddingsCleared"] = result.embeddings_cleared;
    return out;
}

nlohmann::ordered_json to_json(const SwitchModelResult& result)
{
    nlohmann::ordered_json out;
    out["oldModel"] = result.old_model;
    out["newModel"] = result.new_model;
    out["documentsScheduled"] = result.documents_scheduled;
    return out;
}

Result<ClearEmbeddingsResult> clear_all_embeddings(App& app, Database& database,
                                                   const std::shared_ptr<IndexingWorker>& worker)
{
    if (worker->is_running()) {
        logger()->info("Stopping worker before clearing embeddings");
        worker->stop();
    }
    wait_for_worker_idle(*worker);

    ClearEmbeddingsResult result;
    {
        auto connection = database.lock();
        result.chunks_cleared = count_rows(*connection, "SELECT COUNT(*) FROM chunks");
        result.embeddings_cleared = count_rows(*connection, "SELECT COUNT(*) FROM chunk_embeddings");
    }
    OSTREL_TRY_VOID(clear_all_embedding_data(database));
    OSTREL_TRY_VOID(recalculate_indexing_stats(database));
    logger()->info("Cleared all embeddings: {} chunks, {} embeddings", result.chunks_cleared,
                   result.embeddings_cleared);

    const bool enabled = read_indexing_enabled(database).value_or(false);
    app.emit("indexing:stats", worker_stats_event(enabled, false, 0, 0, 0));
    if (!enabled)
        return result;

    std::int64_t scheduled = 0;
    if (const auto folders = resolved_root_paths(read_workspace_roots(app), RootSelection::IndexingOn); !folders.empty())
        scheduled = indexing::enqueue_unchunked_documents(database, folders,
                                                          indexing::priority_value(indexing::JobPriority::Bulk))
                        .value_or(0);
    logger()->info("Semantic search still enabled, restarting worker after clear ({} documents scheduled)", scheduled);
    spawn_worker_run(app, worker, "Failed to restart worker after clear: ");
    return result;
}

Result<SwitchModelResult> switch_embedding_model(App& app, Database& database, IndexingWorker& worker,
                                                 const OstrelConfig& config, std::string_view model_name)
{
    const EmbeddingModel current = OSTREL_TRY(load_default_embedding_model(database));
    if (current.name == model_name)
        return fail("Already using this model");
    const EmbeddingModel model = OSTREL_TRY(load_embedding_model_by_name(database, model_name));

    worker.pause();
    wait_for_worker_idle(worker);
    auto scheduled = switch_while_paused(app, database, config, model);
    if (scheduled)
        logger()->info("Switched embedding model: {} → {}. Scheduled {} documents for re-embedding.", current.name,
                       model_name, *scheduled);
    worker.resume();
    if (!scheduled)
        return fail(scheduled.error());
    return SwitchModelResult{current.name, std::string(model_name), *scheduled};
}

void start_indexing_worker(App& app, Database& database, const std::shared_ptr<IndexingWorker>& worker)
{
    if (worker->is_running())
        return;
    if (!read_indexing_enabled(database).value_or(false)) {
        logger()->debug("start_indexing_worker: skipped — indexing disabled");
        return;
    }
    spawn_worker_run(app, worker, "Indexing worker error: ");
}

} // namespace ostrel
