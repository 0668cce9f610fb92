/*
 * Keeps secrets as sealed text in a one-table SQLite file. Opening readies the file, then the
 * connection, then the table, and constructs the object only when all three worked. Each later
 * operation is a lambda run by one wrapper, which takes the mutex, refuses a broken store and
 * turns an exception into a failure. Writing seals before it touches the table; reading decodes by
 * the form of the row and may write the row back sealed.
 */
#include "secrets/sqlite_secret_backend.hpp"

#include <openssl/crypto.h>

#include "util/base64.hpp"
#include "secrets/private_files.hpp"
#include "secrets/secrets_log.hpp"
#include "sqlite3.h"
#include "util/utf8.hpp"

namespace ostrel {

namespace {

// Run at every opening; an existing table is left as it is. The upsert's ON CONFLICT(key) needs
// the primary key declared here.
constexpr const char* kCreateTable = "CREATE TABLE IF NOT EXISTS secrets (\n"
                                     "    key TEXT PRIMARY KEY,\n"
                                     "    value TEXT NOT NULL,\n"
                                     "    created_at TEXT DEFAULT CURRENT_TIMESTAMP,\n"
                                     "    updated_at TEXT DEFAULT CURRENT_TIMESTAMP\n"
                                     ")";
constexpr const char* kSelectValue = "SELECT value FROM secrets WHERE key = ?";
// A second write of a key changes only `value` and `updated_at`, so `created_at` keeps the time of
// the first.
constexpr const char* kUpsertValue =
    "INSERT INTO secrets (key, value, updated_at) VALUES (?, ?, CURRENT_TIMESTAMP)\n"
    "             ON CONFLICT(key) DO UPDATE SET value = excluded.value, updated_at = CURRENT_TIMESTAMP";
constexpr const char* kDeleteKey = "DELETE FROM secrets WHERE key = ?";
constexpr const char* kSelectKeys = "SELECT key FROM secrets ORDER BY key";
// Seals a plain row in place; only when nobody changed it in between. The secret is the same, so
// its times stay.
constexpr const char* kResealValue = "UPDATE secrets SET value = ? WHERE key = ? AND value = ?";

// A prepared statement, finalised on every path.
class Statement {
public:
    // A failed prepare is only recorded here, so callers ask `prepared()` before they bind or
    // step.
    Statement(sqlite3* connection, const char* sql) { m_code = sqlite3_prepare_v2(connection, sql, -1, &m_statement, nullptr); }
    // Finalising a null statement does nothing, so a failed prepare needs no case of its own.
    ~Statement() { sqlite3_finalize(m_statement); }
    // A copy would finalise the same statement twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool prepared() const { return m_code == SQLITE_OK && m_statement; }
    sqlite3_stmt* get() const { return m_statement; }

    // Binds `text` to the parameter `index` (1-based); SQLite copies it.
    bool bind_text(int index, std::string_view text)
    {
        return sqlite3_bind_text64(m_statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) == SQLITE_OK;
    }

private:
    sqlite3_stmt* m_statement = nullptr;
    int m_code = SQLITE_OK;
};

// The text is fetched before its size, because fetching may convert the column and the size must
// be that of the converted form. Using the size keeps zero bytes inside the text. NULL would come
// out as an empty string, so callers test the column type first.
std::string column_text(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    int size = sqlite3_column_bytes(statement, column);
    return text ? std::string(text, static_cast<std::size_t>(size)) : std::string();
}

// A failure of the file, with SQLite's own message in the log; the caller gives `message` only.
Unexpected file_failure(sqlite3* connection, std::string_view message)
{
    // SQLite's message describes the latest call on the connection, so no other call may come
    // between the failure and this line.
    secrets_logger()->warn("{}: {}", message, sqlite3_errmsg(connection));
    return fail(message);
}

} // namespace

// The return type is that of the body, so one wrapper serves every kind of result. The mutex is
// not recursive: a body must not call another operation of this class.
template <class Body>
auto SqliteSecretBackend::locked(std::string_view fault_message, Body&& body) -> decltype(body(static_cast<sqlite3*>(nullptr)))
{
    std::lock_guard guard(m_mutex);
    if (m_broken)
        return fail("Failed to acquire database lock");
    try {
        return body(m_connection);
    } catch (const std::exception& error) {
        // The guard is declared outside the try block, so the mutex is still held while the flag
        // is set. Only an exception sets it; a failure the body returns, such as a lock that
        // stayed busy, leaves the store usable.
        m_broken = true;
        secrets_logger()->error("secret file operation aborted, store disabled for this run: {}", error.what());
        return fail(fault_message);
    }
}

SqliteSecretBackend::SqliteSecretBackend(sqlite3* connection, std::filesystem::path path, SealingKey key)
    : m_connection(connection), m_path(std::move(path)), m_key(std::move(key))
{
}

// Statements are locals of the operations, so none is left open here.
SqliteSecretBackend::~SqliteSecretBackend() { sqlite3_close_v2(m_connection); }

Result<std::unique_ptr<SqliteSecretBackend>> SqliteSecretBackend::open(const std::filesystem::path& database_file,
                                                                      SealingKey key)
{
    std::string open_failure = str_cat("Failed to open secrets database: ", database_file.string());
    // SQLite creates files with the process's umask and its journals with the mode of the
    // database, so the database is made private first.
    if (auto made = ensure_private_file(database_file); !made) {
        secrets_logger()->warn("Failed to open secrets database: {}", made.error().message());
        return fail(open_failure);
    }
    sqlite3* connection = nullptr;
    int code = sqlite3_open_v2(database_file.c_str(), &connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (code != SQLITE_OK) {
        // A failed open usually still gives a connection, which holds the message and must be
        // closed. Without one the message comes from the code, and closing null does nothing.
        secrets_logger()->warn("{}: {}", open_failure, connection ? sqlite3_errmsg(connection) : sqlite3_errstr(code));
        sqlite3_close_v2(connection);
        return fail(open_failure);
    }
    // Another instance (a scripted `ostrel invoke`) may hold the file for a moment.
    sqlite3_busy_timeout(connection, 5000);
    // The timeout is set before this, so making the table also waits up to 5000 ms for another
    // holder of the file.
    char* message = nullptr;
    if (sqlite3_exec(connection, kCreateTable, nullptr, nullptr, &message) != SQLITE_OK) {
        // Copied first, since the two calls below release the memory the message may live in.
        std::string text = message ? message : sqlite3_errmsg(connection);
        sqlite3_free(message);
        sqlite3_close_v2(connection);
        return fail(text);
    }
    // The constructor is private, so `std::make_unique` could not call it.
    return std::unique_ptr<SqliteSecretBackend>(new SqliteSecretBackend(connection, database_file, std::move(key)));
}

Result<std::optional<std::string>> SqliteSecretBackend::get(std::string_view key)
{
    return locked("Failed to query secret", [&](sqlite3* connection) -> Result<std::optional<std::string>> {
        Statement select(connection, kSelectValue);
        if (!select.prepared() || !select.bind_text(1, key))
            return file_failure(connection, "Failed to query secret");
        int step = sqlite3_step(select.get());
        // No row is a success without a value, not an error.
        if (step == SQLITE_DONE)
            return std::optional<std::string>();
        if (step != SQLITE_ROW || sqlite3_column_type(select.get(), 0) == SQLITE_NULL)
            return file_failure(connection, "Failed to query secret");
        std::string stored = column_text(select.get(), 0);

        // The form of the row alone picks the decoder: a sealed value that does not open fails and
        // is not tried as Base64.
        std::optional<std::string> bytes;
        bool plain = !is_sealed_form(stored);
        if (!plain)
            bytes = m_key.open(key, stored);
        else if (auto decoded = decode_base64_strict(stored))
            bytes = std::move(*decoded);
        if (!bytes)
            return fail("Failed to decode secret");
        // Checked before any resealing, so a row with bad bytes is not rewritten. The rejected
        // bytes are wiped before their memory is freed.
        if (!utf8::is_valid(*bytes)) {
            OPENSSL_cleanse(bytes->data(), bytes->size());
            return fail("Invalid UTF-8 in secret");
        }
        if (plain) {
            // A plain row is the secret in the clear on disk; it is sealed now that it is known
            // to be good. Failing to do so leaves the row as it was and the read stands.
            auto sealed = m_key.seal(key, *bytes);
            // For a plain row `aGk=`, `bytes` is `hi` while `stored` is still `aGk=`, which the
            // update compares with the row. If another instance has replaced the value, no row
            // matches, the step still ends in SQLITE_DONE and the newer value stays.
            Statement reseal(connection, kResealValue);
            if (!sealed || !reseal.prepared() || !reseal.bind_text(1, *sealed) || !reseal.bind_text(2, key) ||
                !reseal.bind_text(3, stored) || sqlite3_step(reseal.get()) != SQLITE_DONE)
                secrets_logger()->warn("Could not seal the plain stored secret {}: {}", key, sqlite3_errmsg(connection));
        }
        return bytes;
    });
}

Result<void> SqliteSecretBackend::set(std::string_view key, std::string_view value)
{
    return locked("Failed to store secret", [&](sqlite3* connection) -> Result<void> {
        // Sealing comes first, so its failure leaves an older value of the key in place.
        auto sealed = m_key.seal(key, value);
        if (!sealed) {
            secrets_logger()->warn("Failed to store secret: {}", sealed.error().message());
            return fail("Failed to store secret");
        }
        Statement upsert(connection, kUpsertValue);
        if (!upsert.prepared() || !upsert.bind_text(1, key) || !upsert.bind_text(2, *sealed) ||
            sqlite3_step(upsert.get()) != SQLITE_DONE)
            return file_failure(connection, "Failed to store secret");
        return ok();
    });
}

Result<void> SqliteSecretBackend::remove(std::string_view key)
{
    return locked("Failed to delete secret", [&](sqlite3* connection) -> Result<void> {
        Statement erase(connection, kDeleteKey);
        // Deleting a key that has no row also ends in SQLITE_DONE, so removing an absent key
        // succeeds.
        if (!erase.prepared() || !erase.bind_text(1, key) || sqlite3_step(erase.get()) != SQLITE_DONE)
            return file_failure(connection, "Failed to delete secret");
        return ok();
    });
}

Result<std::vector<std::string>> SqliteSecretBackend::list_keys()
{
    return locked("Failed to list secrets", [&](sqlite3* connection) -> Result<std::vector<std::string>> {
        Statement select(connection, kSelectKeys);
        if (!select.prepared())
            return fail(sqlite3_errmsg(connection));
        std::vector<std::string> keys;
        for (;;) {
            int step = sqlite3_step(select.get());
            if (step == SQLITE_DONE)
                return keys;
            // SQLite lets a TEXT primary key be NULL, hence the type test. One unreadable row
            // fails the whole call rather than giving a partial list.
            if (step != SQLITE_ROW || sqlite3_column_type(select.get(), 0) == SQLITE_NULL)
                return file_failure(connection, "Failed to list secrets");
            keys.push_back(column_text(select.get(), 0));
        }
    });
}

} // namespace ostrel
