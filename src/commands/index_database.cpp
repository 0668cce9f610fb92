/*
 * Registers the handlers that read the document index, report on the database and start a garbage
 * collection. Each one takes the database from the call, passes it to one query or maintenance
 * function and converts the result to JSON. Errors leave through OSTREL_TRY, while a lookup that
 * finds nothing is a successful answer of null, and callers must tell the two apart.
 */
#include "commands/index_database.hpp"

#include "database/database.hpp"
#include "database/database_stats.hpp"
#include "database/gc/garbage_collector.hpp"
#include "database/index_problems.hpp"
#include "document_files/core/index_file_statements.hpp"
#include "document_files/inspect/garbage_collection_run.hpp"
#include "document_files/inspect/index_queries.hpp"
#include "settings/ostrel_config.hpp"

namespace ostrel {

// All six are asynchronous and run their statements directly on the worker thread that runs them;
// each statement holds the database lock for its own duration only.
void bind_index_database_commands(CommandHandlers& handlers)
{
    handlers.bind("list_indexed_documents", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto items = OSTREL_TRY(list_document_items(*db));
        // Created as an array explicitly, because a default JSON value is null: an index without
        // documents must answer [] and not null.
        auto list = nlohmann::ordered_json::array();
        for (const auto& item : items)
            list.push_back(nlohmann::ordered_json(to_json(item)));
        return list;
    });

    handlers.bind("get_database_stats", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        return to_json(OSTREL_TRY(collect_database_stats(*db)));
    });

    handlers.bind("check_database_integrity", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        return to_json(OSTREL_TRY(count_index_problems(*db)));
    });

    handlers.bind("run_garbage_collection", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto config = OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
        auto check_files = OSTREL_TRY(call.arg<bool>("checkFiles"));
        // The page's flag becomes an enum value at this border: true gives FileCheck::Check, false
        // gives FileCheck::Skip. The argument is required, so leaving it out is an error and not a
        // silent skip.
        return to_json(OSTREL_TRY(run_requested_garbage_collection(*db, *config, check_files ? FileCheck::Check : FileCheck::Skip)));
    });

    handlers.bind("get_document_by_path", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto file_path = OSTREL_TRY(call.arg<std::string>("filePath"));
        auto entry = OSTREL_TRY(document_files::find_document_by_path(*db, file_path));
        // A failed query has already returned above, so an empty entry here means that no document
        // has this path.
        if (!entry)
            return nullptr;
        return to_json(*entry);
    });

    handlers.bind("get_document_path", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto document_id = OSTREL_TRY(call.arg<std::string>("documentId"));
        auto path = OSTREL_TRY(lookup_document_path(*db, document_id));
        // As with the lookup by path, an unknown id answers null; a found path is returned as a
        // bare JSON string, not as an object.
        if (!path)
            return nullptr;
        return *path;
    });
}

} // namespace ostrel
