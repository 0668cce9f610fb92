#include "commands/indexing.hpp"

#include "commands/own_files.hpp"
#include "database/database.hpp"
#include "indexing/document_indexing.hpp"
#include "settings/ostrel_config.hpp"

namespace ostrel {

void bind_document_indexing_commands(CommandHandlers& handlers)
{
    // Asynchronous: the page calls it after every save, and reading and re-chunking a large note
    // must not hold the window; the embedding is left to the worker.
    handlers.bind("notify_document_saved", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto config = OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
        auto file_path = OSTREL_TRY(call.arg<std::string>("filePath"));
        // The system's own files are never read into the index.
        OSTREL_TRY_VOID(refuse_own_file(call, file_path));
        OSTREL_TRY_VOID(indexing::notify_document_saved(*db, *config, file_path));
        return nullptr;
    });

    // Asynchronous: both wait for the embedding server.
    handlers.bind("index_document", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto document_id = OSTREL_TRY(call.arg<std::string>("documentId"));
        auto model_name = OSTREL_TRY(call.optional_arg<std::string>("modelName"));
        return OSTREL_TRY(indexing::index_document(call.app(), *db, document_id, model_name));
    });

    handlers.bind("reindex_document", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto document_id = OSTREL_TRY(call.arg<std::string>("documentId"));
        auto model_name = OSTREL_TRY(call.optional_arg<std::string>("modelName"));
        return OSTREL_TRY(indexing::reindex_document(call.app(), *db, document_id, model_name));
    });
}

} // namespace ostrel
