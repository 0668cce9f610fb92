/*
 * Registers the handlers that clear all embeddings, switch the embedding model and start the
 * worker. All of them need both the database and the worker, and fail before touching either if
 * one is not registered.
 */
#include "commands/indexing.hpp"

#include "database/database.hpp"
#include "indexing/embedding_maintenance.hpp"
#include "indexing/indexing_worker.hpp"
#include "settings/ostrel_config.hpp"

namespace ostrel {

void bind_embedding_maintenance_commands(CommandHandlers& handlers)
{
    // Asynchronous: clearing and switching wait until the worker is outside a job, and a switch
    // probes the embedding server.
    handlers.bind("clear_all_embeddings", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto worker = OSTREL_TRY(call.require<IndexingWorker>("worker"));
        // This call and the start below pass the worker's handle itself, while the switch takes a
        // plain reference to the worker.
        return to_json(OSTREL_TRY(clear_all_embeddings(call.app(), *db, worker)));
    });

    handlers.bind("switch_embedding_model", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto worker = OSTREL_TRY(call.require<IndexingWorker>("worker"));
        auto config = OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
        // Decoded after the services and before the switch, so a missing name leaves the current
        // model alone.
        auto model_name = OSTREL_TRY(call.arg<std::string>("modelName"));
        return to_json(OSTREL_TRY(switch_embedding_model(call.app(), *db, *worker, *config, model_name)));
    });

    handlers.bind("start_indexing_worker", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto worker = OSTREL_TRY(call.require<IndexingWorker>("worker"));
        // No result is checked here: null tells the page that the start was requested, not that a
        // job has run.
        start_indexing_worker(call.app(), *db, worker);
        return nullptr;
    });
}

} // namespace ostrel
