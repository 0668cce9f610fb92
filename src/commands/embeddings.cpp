#include "commands/embeddings.hpp"

#include "database/database.hpp"
#include "embeddings/embed_document_chunks.hpp"

namespace ostrel {

void bind_embeddings_commands(CommandHandlers& handlers)
{
    // Asynchronous: the engine may first have to start its model server.
    handlers.bind("embed_document_chunks", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto document_id = OSTREL_TRY(call.arg<std::string>("documentId"));
        auto model_name = OSTREL_TRY(call.optional_arg<std::string>("modelName"));
        return OSTREL_TRY(embeddings::run_embed_document_chunks(call.app(), *db, document_id, model_name));
    });
}

} // namespace ostrel
