/*
 * Connects the page's search by meaning to the search namespace. The two search commands pass on
 * the application, the database and an optional limit, and return their hits as JSON; the
 * readiness command needs no database.
 */
#include "commands/semantic_search.hpp"

#include "database/database.hpp"
#include "search/semantic/semantic_search.hpp"
#include "search/semantic/similar_chunks.hpp"

namespace ostrel {

void bind_semantic_search_commands(CommandHandlers& handlers)
{
    // All three are asynchronous: the first two wait for the embedding engine, the third scans the
    // models folder.
    handlers.bind("search_chunks", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto query = OSTREL_TRY(call.arg<std::string>("query"));
        // A missing limit is passed on as an empty optional, so this handler sets no default.
        auto limit = OSTREL_TRY(call.optional_arg<std::uint64_t>("limit"));
        return search::to_json(OSTREL_TRY(search::search_chunks(call.app(), *db, query, limit)));
    });

    handlers.bind("find_similar_chunks", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto chunk_id = OSTREL_TRY(call.arg<std::int64_t>("chunkId"));
        auto limit = OSTREL_TRY(call.optional_arg<std::uint64_t>("limit"));
        // Created as an array so that a search without hits answers [] and not null.
        nlohmann::ordered_json hits = nlohmann::ordered_json::array();
        for (const ChunkSearchHit& hit : OSTREL_TRY(search::find_similar_chunks(call.app(), *db, chunk_id, limit)))
            hits.push_back(to_json(hit));
        return hits;
    });

    handlers.bind("is_embedding_model_ready", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto model_name = OSTREL_TRY(call.arg<std::string>("modelName"));
        // A check that fails goes back as an error, not as an answer that the model is not ready.
        return OSTREL_TRY(search::is_embedding_model_ready(call.app(), model_name));
    });
}

} // namespace ostrel
