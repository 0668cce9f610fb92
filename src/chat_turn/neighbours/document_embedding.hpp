#pragma once

// What the chat turn needs of the indexing of the open document, in its least form until the
// embedding of open documents is built: whether the document has chunks, and the embedding of a
// document that has none (which for now only says that it has nothing to do).

#include <string_view>

#include "util/result.hpp"

namespace ostrel {
class App;
class Database;
} // namespace ostrel

namespace ostrel::chat_turn {

// True when the chunks table holds a row of the document.
Result<bool> document_has_chunks(Database& database, std::string_view document_id);

// Chunks and embeds the open document's text for the chat. Never fails the turn.
void embed_document_on_open(App& app, Database& database, std::string_view document_id, std::string_view path,
                            std::string_view text, std::string_view title);

} // namespace ostrel::chat_turn
