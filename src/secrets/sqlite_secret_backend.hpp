#pragma once

// The fallback secret store: the SQLite file `secrets.db` with one table
//
//   secrets (key TEXT PRIMARY KEY, value TEXT NOT NULL,
//            created_at TEXT DEFAULT CURRENT_TIMESTAMP, updated_at TEXT DEFAULT CURRENT_TIMESTAMP)
//
// apart from the main database, with its own connection behind its own mutex (never held
// together with the main database's lock). Values are written sealed (secret_sealing.hpp); rows
// in the plain form of older files (standard Base64 of the bytes) stay readable and are sealed in
// place the first time they are read.
//
// The mutex is held for one operation, from preparing its statement to its last row. An
// operation aborted by an internal fault while holding it (an exception) breaks the store for the
// rest of the run: every later operation fails with "Failed to acquire database lock" and leaves
// the file alone, since the state the fault left the connection in is unknown.

#include <filesystem>
#include <memory>
#include <mutex>

#include "secrets/secret_backend.hpp"
#include "secrets/secret_sealing.hpp"

struct sqlite3;

namespace ostrel {

class SqliteSecretBackend final : public SecretBackend {
public:
    // Opens (creating it and the table if needed) the secret file `database_file`, sealing with
    // `key`. The file is made private (0600, owner checked) before SQLite opens it. Fails with
    // "Failed to open secrets database: <path>" when the file cannot be made private or opened,
    // or with SQLite's message when the table cannot be created.
    static Result<std::unique_ptr<SqliteSecretBackend>> open(const std::filesystem::path& database_file, SealingKey key);

    ~SqliteSecretBackend() override;

    // Errors: "Failed to acquire database lock" (broken store), "Failed to query secret" (the
    // statement), "Failed to decode secret" (neither a sealed value that opens nor strict
    // Base64), "Invalid UTF-8 in secret".
    Result<std::optional<std::string>> get(std::string_view key) override;
    // Errors: "Failed to acquire database lock", "Failed to store secret" (sealing or statement).
    Result<void> set(std::string_view key, std::string_view value) override;
    // Errors: "Failed to acquire database lock", "Failed to delete secret".
    Result<void> remove(std::string_view key) override;
    // Keys ascending by their bytes. Errors: "Failed to acquire database lock", SQLite's message
    // when the query cannot be prepared, "Failed to list secrets" when a row cannot be read.
    Result<std::vector<std::string>> list_keys() override;

    const std::filesystem::path& path() const { return m_path; }

private:
    SqliteSecretBackend(sqlite3* connection, std::filesystem::path path, SealingKey key);

    // Runs `body(connection)` under the mutex; `fault_message` is the failure when it throws.
    template <class Body>
    auto locked(std::string_view fault_message, Body&& body) -> decltype(body(static_cast<sqlite3*>(nullptr)));

    sqlite3* m_connection = nullptr;
    std::filesystem::path m_path;
    SealingKey m_key;
    std::mutex m_mutex;
    bool m_broken = false; // guarded by m_mutex
};

} // namespace ostrel
