#pragma once

// Full-text search over the stored chat messages (the `content` column, through
// `chat_messages_fts`, Porter-stemmed and case-blind), of every document or of one.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chat_history/chat_message_record.hpp"
#include "util/result.hpp"

namespace ostrel {
class Database;
}

namespace ostrel::chat_history {

inline constexpr std::int64_t kDefaultSearchLimit = 20;

// The messages matching `query`, best first (FTS5 rank), at most `limit` of them (20 when none; a
// negative limit gives every match). The query is bound unchanged as an FTS5 expression, so the
// page may use phrases, AND/OR/NOT, prefixes and NEAR; text that is not valid FTS5 syntax finds
// nothing and is no error. With `document_id`, only that document's messages are searched.
//
// Fails with SQLite's message when the statement cannot be prepared, and when stepping through the
// rows fails for any other reason (busy, I/O, a damaged index), rather than answering a shortened
// list. A row that does not read is left out with a warning naming its id.
Result<std::vector<ChatSearchHit>> search_chat_message_rows(Database& db, const std::string& query,
                                                            const std::optional<std::string>& document_id,
                                                            std::optional<std::int64_t> limit);

} // namespace ostrel::chat_history
