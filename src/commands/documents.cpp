/*
 * Puts document records and document details within reach of the command dispatcher. A handler
 * collects its services and decoded arguments, leaves at the first one that fails, and only then
 * calls the operation in `documents`, so that operation never starts on partial input. Results go
 * back as JSON, and commands with nothing to report answer null. Handlers keep no state of their
 * own between calls; what they share is the services they look up anew on each call.
 */
#include "commands/documents.hpp"

#include "database/database.hpp"
#include "document_files/moves/system_trash.hpp"
#include "documents/document_commands.hpp"
#include "documents/document_details.hpp"
#include "documents/ephemeral_discard.hpp"
#include "documents/log_targets.hpp"
#include "filesystem/write_guard.hpp"
#include "settings/ostrel_config.hpp"
#include "settings/settings_store.hpp"
#include "util/log.hpp"

namespace ostrel {

namespace {

// The record commands are asynchronous and run their statements and file work on the worker
// thread that runs them; none sends an event.

Result<nlohmann::ordered_json> create_document(CommandCall& call)
{
    // The order of these steps decides which error the caller sees: with both the database and a
    // valid `input` missing, the answer names the database. Moving a line changes that answer.
    auto db = OSTREL_TRY(call.require<Database>("db"));
    auto config = OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
    auto input = OSTREL_TRY(call.arg<documents::CreateDocument>("input"));
    return to_json(OSTREL_TRY(documents::create_document(*db, *config, input)));
}

Result<nlohmann::ordered_json> get_document(CommandCall& call)
{
    auto db = OSTREL_TRY(call.require<Database>("db"));
    auto id = OSTREL_TRY(call.arg<std::string>("id"));
    return to_json(OSTREL_TRY(documents::get_document(*db, id)));
}

Result<nlohmann::ordered_json> list_documents(CommandCall& call)
{
    auto db = OSTREL_TRY(call.require<Database>("db"));
    return documents::stored_documents_to_json(OSTREL_TRY(documents::list_documents(*db)));
}

Result<nlohmann::ordered_json> update_document(CommandCall& call)
{
    auto db = OSTREL_TRY(call.require<Database>("db"));
    // The value is dropped on purpose of the check alone: the command fails when this service is
    // absent, though update_document takes no config.
    OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
    auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
    auto id = OSTREL_TRY(call.arg<std::string>("id"));
    auto input = OSTREL_TRY(call.arg<documents::UpdateDocument>("input"));
    return to_json(OSTREL_TRY(documents::update_document(*db, *guard, id, input)));
}

Result<nlohmann::ordered_json> delete_document(CommandCall& call)
{
    auto db = OSTREL_TRY(call.require<Database>("db"));
    OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
    auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
    auto id = OSTREL_TRY(call.arg<std::string>("id"));
    // How the file leaves the disk is passed in as a function, so delete_document itself is not
    // tied to the system trash; this line makes the choice.
    OSTREL_TRY_VOID(documents::delete_document(*db, *guard, id, file_moves::move_to_system_trash));
    return nullptr;
}

Result<nlohmann::ordered_json> discard_ephemeral_document(CommandCall& call)
{
    auto db = OSTREL_TRY(call.require<Database>("db"));
    auto config = OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
    auto document_id = OSTREL_TRY(call.arg<std::string>("documentId"));
    // Without the list of roots every document on disk counts as protected; only drafts go.
    std::optional<std::vector<WorkspaceRoot>> roots;
    // A failed read does not end the command. `roots` then stays nullopt, which is different from
    // a config that was read and lists no workspaces: that one gives an engaged optional holding
    // an empty vector. `settings` is still in scope in the else branch, which is how the warning
    // gets at the error.
    if (auto settings = read_user_config(*config))
        roots = std::move(settings->workspaces.roots);
    else
        log::get(std::string(documents::kDocumentsLogTarget))
            ->warn("[Documents] discard: user config unreadable \u2014 treating disk docs as protected: {}",
                   settings.error().message());
    OSTREL_TRY_VOID(documents::discard_ephemeral_index_data(*db, roots, document_id));
    return nullptr;
}

// The details commands are synchronous: one file read, or one read and one atomic write.

Result<nlohmann::ordered_json> get_document_details(CommandCall& call)
{
    auto path = OSTREL_TRY(call.arg<std::string>("path"));
    auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
    // Has to stand before the read below; a refused path returns here with its file unopened.
    OSTREL_TRY_VOID(guard->check_read_allowed(path));
    return documents::to_json(OSTREL_TRY(documents::get_document_details(path)));
}

Result<nlohmann::ordered_json> update_document_details(CommandCall& call)
{
    OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
    auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
    auto path = OSTREL_TRY(call.arg<std::string>("path"));
    auto updates = OSTREL_TRY(call.arg<documents::DocumentDetailsUpdate>("updates"));
    // With the database the index row follows a rename at once; without it the next sync does.
    auto db = call.app().services().try_get<Database>();
    // The pointer is null when no database service was found, so the callee has to accept null.
    // `db` is a local and holds the service until the call has returned.
    return OSTREL_TRY(documents::update_document_details(path, updates, *guard, db.get()));
}

} // namespace

void bind_documents_commands(CommandHandlers& handlers)
{
    // The string is the name callers use. Renaming the C++ function is free, but changing the
    // string breaks callers without a compile error.
    handlers.bind("create_document", create_document);
    handlers.bind("get_document", get_document);
    handlers.bind("list_documents", list_documents);
    handlers.bind("update_document", update_document);
    handlers.bind("delete_document", delete_document);
    handlers.bind("discard_ephemeral_document", discard_ephemeral_document);
    handlers.bind("get_document_details", get_document_details);
    handlers.bind("update_document_details", update_document_details);
}

} // namespace ostrel
