/*
 * Tells from the chunks table whether a document has been chunked, and answers a request to embed
 * an open document with a log line alone, so that call does not change what document_has_chunks
 * reports.
 */
#include "chat_turn/neighbours/document_embedding.hpp"

#include "database/database.hpp"
#include "util/log.hpp"

namespace ostrel::chat_turn {

Result<bool> document_has_chunks(Database& database, std::string_view document_id)
{
    auto connection = database.lock();
    auto statement = OSTREL_TRY(connection->prepare("SELECT EXISTS(SELECT 1 FROM chunks WHERE document_id = ?1)"));
    OSTREL_TRY_VOID(statement.bind(1, document_id));
    // EXISTS yields one row holding 0 or 1 even for an unknown document, so the value read below
    // decides, not the presence of a row.
    if (!OSTREL_TRY(statement.step()))
        return false;
    return OSTREL_TRY(statement.get<std::int64_t>(0)) != 0;
}

void embed_document_on_open(App& app, Database& database, std::string_view document_id, std::string_view path,
                            std::string_view text, std::string_view title)
{
    (void)app;
    (void)database;
    (void)text;
    (void)title;
    log::get("ostrel_lib::services::embed_on_open")
        ->info("[EmbedOnOpen] document {} ({}) is not embedded for the chat: nothing embeds open documents yet",
               document_id, path);
}

} // namespace ostrel::chat_turn
