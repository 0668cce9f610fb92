/*
 * Answers the page's requests about stored chat messages and their pictures. A handler decodes its
 * arguments, fetches the database where it needs it, calls into chat_history and turns the result
 * into JSON; the first step that fails ends the command with its error. Saving, clearing and
 * deleting messages answer null, while the readers, the rekeying and the picture commands answer a
 * value. The handlers keep no state between calls.
 */
#include "commands/chat_history.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chat_history/attachment_collection.hpp"
#include "chat_history/attachment_store.hpp"
#include "chat_history/chat_message_search.hpp"
#include "chat_history/chat_message_store.hpp"
#include "database/database.hpp"

namespace ostrel {

namespace {

using Json = nlohmann::ordered_json;

// The qualified call is resolved where this template is defined, so the to_json overload for an
// item type must be declared in chat_history by a header included above.
template <class Items>
Json json_array(const Items& items)
{
    // Starting from an explicit array makes an empty result [] for the page; a default-constructed
    // value would be null.
    Json out = Json::array();
    for (const auto& item : items)
        out.push_back(chat_history::to_json(item));
    return out;
}

// Reads which messages a command is about. Either key may be absent and leaves its field empty, so
// callers pass on a selection with one, both or neither set.
Result<chat_history::ChatSelection> selection_args(CommandCall& call)
{
    chat_history::ChatSelection selection;
    selection.document_id = OSTREL_TRY(call.optional_arg<std::string>("documentId"));
    selection.file_path = OSTREL_TRY(call.optional_arg<std::string>("filePath"));
    return selection;
}

} // namespace

// The message and search commands are asynchronous and do their database work inline on the worker
// thread that runs them; save_chat_attachment is synchronous (one hash and one write of at most
// 5 MiB) and the other picture commands do their file work on their worker.
void bind_chat_history_commands(CommandHandlers& handlers)
{
    namespace chat = chat_history;

    handlers.bind("get_chat_messages", [](CommandCall& call) -> Result<Json> {
        auto selection = OSTREL_TRY(selection_args(call));
        // An absent limit is handed on as an empty optional; no default is chosen here.
        auto limit = OSTREL_TRY(call.optional_arg<std::int64_t>("limit"));
        auto db = OSTREL_TRY(call.require<Database>("db"));
        return json_array(OSTREL_TRY(chat::query_chat_messages(*db, selection, limit)));
    });

    handlers.bind("save_chat_message", [](CommandCall& call) -> Result<Json> {
        // Decoded before the database is looked up, so a malformed message fails without reaching
        // the store.
        auto message = OSTREL_TRY(call.arg<chat::ChatMessageRecord>("message"));
        auto db = OSTREL_TRY(call.require<Database>("db"));
        OSTREL_TRY_VOID(chat::store_chat_message(*db, message));
        return nullptr;
    });

    handlers.bind("save_chat_messages_batch", [](CommandCall& call) -> Result<Json> {
        auto messages = OSTREL_TRY(call.arg<std::vector<chat::ChatMessageRecord>>("messages"));
        auto db = OSTREL_TRY(call.require<Database>("db"));
        // The whole list goes to the store in one call, not message by message through the single
        // save.
        OSTREL_TRY_VOID(chat::store_chat_messages(*db, messages));
        return nullptr;
    });

    handlers.bind("clear_chat_messages", [](CommandCall& call) -> Result<Json> {
        // Read by the same helper as in get_chat_messages, so the same two keys name what is shown
        // and what is cleared.
        auto selection = OSTREL_TRY(selection_args(call));
        auto db = OSTREL_TRY(call.require<Database>("db"));
        OSTREL_TRY_VOID(chat::delete_document_chat_messages(*db, selection));
        return nullptr;
    });

    handlers.bind("delete_chat_message", [](CommandCall& call) -> Result<Json> {
        auto message_id = OSTREL_TRY(call.arg<std::string>("messageId"));
        auto db = OSTREL_TRY(call.require<Database>("db"));
        OSTREL_TRY_VOID(chat::delete_chat_message_row(*db, message_id));
        return nullptr;
    });

    handlers.bind("rekey_chat_messages", [](CommandCall& call) -> Result<Json> {
        auto from_id = OSTREL_TRY(call.arg<std::string>("fromId"));
        auto to_id = OSTREL_TRY(call.arg<std::string>("toId"));
        auto db = OSTREL_TRY(call.require<Database>("db"));
        // Moving an id onto itself answers 0 without running a query: "a" to "a" ends here. The
        // database is still required first, so its absence fails even this case.
        if (from_id == to_id)
            return Json(0);
        return Json(OSTREL_TRY(chat::rekey_chat_message_rows(*db, to_id, from_id)));
    });

    // Takes no arguments, so nothing narrows the delete; clear_chat_messages is the one that works
    // on a selection.
    handlers.bind("clear_all_chat_messages", [](CommandCall& call) -> Result<Json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        OSTREL_TRY_VOID(chat::delete_all_chat_messages(*db));
        return nullptr;
    });

    handlers.bind("search_chat_messages", [](CommandCall& call) -> Result<Json> {
        auto query = OSTREL_TRY(call.arg<std::string>("query"));
        // Only the query is required. The document id and the limit reach the search as empty
        // optionals when absent.
        auto document_id = OSTREL_TRY(call.optional_arg<std::string>("documentId"));
        auto limit = OSTREL_TRY(call.optional_arg<std::int64_t>("limit"));
        auto db = OSTREL_TRY(call.require<Database>("db"));
        return json_array(OSTREL_TRY(chat::search_chat_message_rows(*db, query, document_id, limit)));
    });

    handlers.bind("save_chat_attachment", [](CommandCall& call) -> Result<Json> {
        // The body of this call is the picture itself, so its mime type comes from a request
        // header and not from a JSON argument. Without a raw body, null is passed to the store.
        auto body = call.raw_body();
        auto saved = OSTREL_TRY(chat::store_chat_attachment(call.app(), body ? *body : nullptr,
                                                            call.header("x-attachment-mime")));
        return chat::to_json(saved);
    });

    // The bytes travel as a JSON binary value; the shell sends such an answer as the raw body.
    handlers.bind("read_chat_attachment", [](CommandCall& call) -> Result<Json> {
        // The page must send the mime type along with the id; it is not looked up here.
        auto id = OSTREL_TRY(call.arg<std::string>("id"));
        auto mime = OSTREL_TRY(call.arg<std::string>("mime"));
        return Json::binary(OSTREL_TRY(chat::read_chat_attachment(call.app(), id, mime)));
    });

    // Needs the database besides the app, unlike the saving and reading of pictures. An empty list
    // of ids is passed on as it is.
    handlers.bind("gc_chat_attachments", [](CommandCall& call) -> Result<Json> {
        auto ids = OSTREL_TRY(call.arg<std::vector<std::string>>("ids"));
        auto db = OSTREL_TRY(call.require<Database>("db"));
        return Json(OSTREL_TRY(chat::collect_chat_attachments(call.app(), *db, ids)));
    });
}

} // namespace ostrel
