#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "database/statement.hpp"
#include "util/result.hpp"

struct sqlite3;

namespace ostrel {

// One open SQLite connection and its cache of prepared statements. It is not thread-safe: it is
// opened without SQLite's own mutex, and every use goes through the lock of the `Database` that
// owns it (or, in tests and tools, through a single thread).
// True when `sql` holds no statement: only white space, semicolons and comments. What follows the
// first statement of a text must be blank for the text to count as one statement.
bool is_blank_sql(std::string_view sql);

class Connection {
public:
    // Opens `file` with the SQLite open flags `flags` (SQLITE_OPEN_*). Fails with SQLite's message
    // ("unable to open database file"); nothing is left open on failure.
    static Result<std::unique_ptr<Connection>> open(const std::filesystem::path& file, int flags);

    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The prepared statement for `sql` (exactly one statement), prepared on first use and kept for
    // the life of the connection. If the cached copy is still held by another `Statement` of the
    // same lock hold, a private copy is prepared instead. Fails with SQLite's message when the SQL
    // does not compile (for example "no such table: x").
    Result<Statement> prepare(std::string_view sql);

    // Runs a script of zero or more statements in order, discarding their rows; stops at the
    // first failure with SQLite's message. When `failed_statement` is given it receives the text
    // of the statement that failed.
    Result<void> execute_batch(std::string_view sql, std::string* failed_statement = nullptr);

    // The first column of the first row of `sql` as text, or empty when the query gives no row or
    // a NULL. Any other column type is converted to text the way SQLite does.
    Result<std::optional<std::string>> query_text(std::string_view sql);
    // The first column of the first row of `sql` as an integer; fails when there is no row or the
    // value is not an integer.
    Result<std::int64_t> query_int64(std::string_view sql);

    // Rows changed by the most recent INSERT, UPDATE or DELETE.
    std::int64_t changes() const;
    std::int64_t last_insert_rowid() const;
    // True while a transaction is open on the connection (SQLite is not in autocommit mode).
    bool in_transaction() const;

    sqlite3* handle() const { return m_handle; }

private:
    explicit Connection(sqlite3* handle) : m_handle(handle) {}

    struct CachedStatement {
        sqlite3_stmt* statement = nullptr;
        bool in_use = false;
    };
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    sqlite3* m_handle = nullptr;
    std::unordered_map<std::string, std::unique_ptr<CachedStatement>, TextHash, std::equal_to<>> m_cache;
};

} // namespace ostrel
