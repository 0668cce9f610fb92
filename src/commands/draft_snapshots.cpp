/*
 * Gives the page four operations on stored draft snapshots: write one, list the open ones, mark
 * one closed and delete one. The handlers are lambdas without captures, so everything they use
 * comes from the call.
 */
#include "commands/draft_snapshots.hpp"

#include "database/database.hpp"
#include "documents/draft_snapshot_records.hpp"

namespace ostrel {

// Each command is one statement on the database, run on the worker thread that runs the command;
// a refused path never reaches the database.
void bind_draft_snapshots_commands(CommandHandlers& handlers)
{
    handlers.bind("draft_snapshot_upsert", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto input = OSTREL_TRY(call.arg<documents::DraftSnapshotInput>("input"));
        // The three commands that change data answer null on success; the caller learns of a
        // problem only through the error.
        OSTREL_TRY_VOID(documents::upsert_draft_snapshot(*db, input));
        return nullptr;
    });

    handlers.bind("draft_snapshot_list", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        // Only open snapshots are asked for, although the command's name does not say so.
        return documents::draft_snapshots_to_json(OSTREL_TRY(documents::list_open_draft_snapshots(*db)));
    });

    handlers.bind("draft_snapshot_mark_closed", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto virtual_path = OSTREL_TRY(call.arg<std::string>("virtualPath"));
        // Closing and deleting both find their snapshot by its virtual path, not by an id.
        OSTREL_TRY_VOID(documents::mark_draft_snapshot_closed(*db, virtual_path));
        return nullptr;
    });

    handlers.bind("draft_snapshot_delete", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto virtual_path = OSTREL_TRY(call.arg<std::string>("virtualPath"));
        OSTREL_TRY_VOID(documents::delete_draft_snapshot(*db, virtual_path));
        return nullptr;
    });
}

} // namespace ostrel
