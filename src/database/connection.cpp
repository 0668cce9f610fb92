/*
 * Wraps one SQLite handle: it opens and closes it, hands out prepared statements and runs scripts.
 * `query_text` and `query_int64` go through `prepare` and so share its cache, which is keyed by
 * the exact SQL text. `execute_batch` bypasses that cache and finalizes each statement itself. A
 * cached entry's `in_use` flag, whose address the `Statement` receives, decides whether the entry
 * can be handed out again.
 */
#include "database/connection.hpp"

#include "database/sqlite_error.hpp"
#include "sqlite3.h"

namespace ostrel {

bool is_blank_sql(std::string_view sql)
{
    std::size_t pos = 0;
    while (pos < sql.size()) {
        char c = sql[pos];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == ';') {
            ++pos;
        } else if (sql.substr(pos, 2) == "--") {
            // A line comment without a newline, or a block comment never closed, runs to the end
            // of the text and counts as blank.
            auto end = sql.find('\n', pos);
            pos = end == std::string_view::npos ? sql.size() : end + 1;
        } else if (sql.substr(pos, 2) == "/*") {
            auto end = sql.find("*/", pos + 2);
            pos = end == std::string_view::npos ? sql.size() : end + 2;
        } else {
            return false;
        }
    }
    return true;
}

Result<std::unique_ptr<Connection>> Connection::open(const std::filesystem::path& file, int flags)
{
    sqlite3* handle = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &handle, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually sets the handle even when opening fails; the message is read from it, so
        // this must precede the close.
        Error error = sqlite_error(handle, rc);
        sqlite3_close_v2(handle);
        return fail(std::move(error));
    }
    sqlite3_extended_result_codes(handle, 1);
    return std::unique_ptr<Connection>(new Connection(handle));
}

Connection::~Connection()
{
    // Statements are finalized before the close, as `sqlite3_close_v2` keeps the connection alive
    // while any remain.
    for (auto& [sql, cached] : m_cache)
        sqlite3_finalize(cached->statement);
    m_cache.clear();
    sqlite3_close_v2(m_handle);
}

Result<Statement> Connection::prepare(std::string_view sql)
{
    auto found = m_cache.find(sql);
    if (found != m_cache.end() && !found->second->in_use) {
        found->second->in_use = true;
        return Statement(found->second->statement, &found->second->in_use);
    }

    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v3(m_handle, sql.data(), static_cast<int>(sql.size()),
                                found == m_cache.end() ? SQLITE_PREPARE_PERSISTENT : 0, &statement, &tail);
    if (rc != SQLITE_OK)
        return fail(sqlite_error(m_handle, rc));
    // Blank or comment-only text compiles without error but gives a null statement.
    if (statement == nullptr)
        return fail("not an SQL statement: \"", sql, "\"");
    // "SELECT 1; -- x" passes, since its tail is blank; "SELECT 1; SELECT 2" is refused.
    if (tail != nullptr && !is_blank_sql(std::string_view(tail, sql.data() + sql.size() - tail))) {
        sqlite3_finalize(statement);
        return fail("more than one SQL statement given where one is expected: \"", sql, "\"");
    }

    if (found != m_cache.end())
        return Statement(statement, nullptr); // the cached copy is busy: this one is private
    // The entry has its own heap allocation, so the flag's address stays valid as the map grows.
    auto cached = std::make_unique<CachedStatement>();
    cached->statement = statement;
    cached->in_use = true;
    bool* flag = &cached->in_use;
    m_cache.emplace(std::string(sql), std::move(cached));
    return Statement(statement, flag);
}

// Opens no transaction itself: unless the script or the caller has one open, statements before the
// failing one stay committed.
Result<void> Connection::execute_batch(std::string_view sql, std::string* failed_statement)
{
    const char* cursor = sql.data();
    const char* end = sql.data() + sql.size();
    while (cursor < end) {
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(m_handle, cursor, static_cast<int>(end - cursor), &statement, &tail);
        std::string_view text(cursor, (tail != nullptr ? tail : end) - cursor);
        if (rc != SQLITE_OK) {
            if (failed_statement != nullptr)
                *failed_statement = std::string(text);
            return fail(sqlite_error(m_handle, rc));
        }
        if (statement == nullptr) // only white space or comments were left
            break;
        do {
            rc = sqlite3_step(statement);
        } while (rc == SQLITE_ROW);
        if (rc != SQLITE_DONE) {
            // The error is taken before finalizing, while the connection still reports this step's
            // failure.
            Error error = sqlite_error(m_handle, rc);
            sqlite3_finalize(statement);
            if (failed_statement != nullptr)
                *failed_statement = std::string(text);
            return fail(std::move(error));
        }
        sqlite3_finalize(statement);
        cursor = tail;
    }
    return ok();
}

Result<std::optional<std::string>> Connection::query_text(std::string_view sql)
{
    auto statement = OSTREL_TRY(prepare(sql));
    if (!OSTREL_TRY(statement.step()) || statement.is_null(0))
        return std::optional<std::string>();
    return std::optional<std::string>(statement.converted_text(0));
}

Result<std::int64_t> Connection::query_int64(std::string_view sql)
{
    auto statement = OSTREL_TRY(prepare(sql));
    // Unlike in `query_text`, a missing row is an error here.
    if (!OSTREL_TRY(statement.step()))
        return fail("Query returned no rows");
    return statement.get<std::int64_t>(0);
}

std::int64_t Connection::changes() const
{
    return sqlite3_changes64(m_handle);
}

std::int64_t Connection::last_insert_rowid() const
{
    return sqlite3_last_insert_rowid(m_handle);
}

bool Connection::in_transaction() const
{
    // Autocommit is off between BEGIN and the commit or rollback; `Database::Lock` relies on this
    // to find a transaction left open.
    return sqlite3_get_autocommit(m_handle) == 0;
}

} // namespace ostrel
