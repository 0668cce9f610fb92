#include "commands/indexing.hpp"

#include "database/database.hpp"
#include "indexing/chunk_store/run_chunk_document.hpp"

namespace ostrel {

void bind_indexing_commands(CommandHandlers& handlers)
{
    // Asynchronous: the file is read and the chunks written on the worker thread that runs it.
    handlers.bind("chunk_document", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto document_id = OSTREL_TRY(call.arg<std::string>("documentId"));
        return indexing::to_json(OSTREL_TRY(indexing::run_chunk_document(*db, document_id)));
    });
}

} // namespace ostrel
