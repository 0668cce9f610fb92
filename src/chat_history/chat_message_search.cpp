#include "chat_history/chat_message_search.hpp"

#include "chat_history/chat_message_row.hpp"
#include "chat_history/log_targets.hpp"
#include "database/database.hpp"
#include "database/statement.hpp"
#include "util/log.hpp"

#include "sqlite3.h"

namespace ostrel::chat_history {

namespace {

// FTS5 parses the MATCH expression when the statement first steps and reports a malformed one as a
// plain SQLITE_ERROR ("fts5: syntax error near ...", "unknown special query", "no such column").
// Busy, I/O and corruption failures carry codes of their own, so they are not taken for it.
bool is_query_syntax_error(Connection& connection)
{
    return (sqlite3_extended_errcode(connection.handle()) & 0xff) == SQLITE_ERROR;
}

} // namespace

Result<std::vector<ChatSearchHit>> search_chat_message_rows(Database& db, const std::string& query,
                                                            const std::optional<std::string>& document_id,
                                                            std::optional<std::int64_t> limit)
{
    const std::string sql = str_cat(
        "SELECT ", kChatMessageColumnsOfM, ", fts.rank FROM chat_messages_fts fts ",
        "JOIN chat_messages m ON m.rowid = fts.rowid WHERE chat_messages_fts MATCH ?1",
        document_id ? " AND m.document_id = ?2" : "", " ORDER BY fts.rank LIMIT ", document_id ? "?3" : "?2");
    std::vector<std::pair<ChatMessageRow, double>> rows;
    {
        auto locked = db.lock();
        auto statement = OSTREL_TRY(locked->prepare(sql));
        OSTREL_TRY_VOID(statement.bind(1, query));
        if (document_id)
            OSTREL_TRY_VOID(statement.bind(2, *document_id));
        OSTREL_TRY_VOID(statement.bind(document_id ? 3 : 2, limit.value_or(kDefaultSearchLimit)));

        bool first_step = true;
        while (true) {
            auto stepped = statement.step();
            if (!stepped) {
                if (first_step && is_query_syntax_error(*locked))
                    return std::vector<ChatSearchHit>();
                return fail(std::move(stepped).error());
            }
            first_step = false;
            if (!*stepped)
                break;
            auto row = read_chat_message_columns(statement);
            auto rank = statement.get<double>(kChatMessageColumnCount);
            if (!row || !rank) {
                log::get(k_chat_history_log_target)
                    ->warn("[chat] skipping unreadable chat message {}: {}", chat_message_row_id(statement),
                           (!row ? row.error() : rank.error()).message());
                continue;
            }
            rows.emplace_back(std::move(*row), *rank);
        }
    }
    // The JSON columns are parsed after the lock is given back.
    std::vector<ChatSearchHit> hits;
    hits.reserve(rows.size());
    for (auto& [row, rank] : rows)
        hits.push_back({parse_chat_message_row(std::move(row)), rank});
    return hits;
}

} // namespace ostrel::chat_history
