#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

#include "database/connection.hpp"
#include "database/database_session.hpp"
#include "database/joined_writes.hpp"
#include "database/transaction.hpp"
#include "util/result.hpp"

namespace ostrel {

// The shared service of the main database `ostrel.db`: exactly one SQLite connection behind one
// lock. Every statement function takes the lock, prepares (from the cache) and runs its statement,
// maps the rows and releases the lock; work that must change several rows atomically runs in one
// transaction under one hold of the lock. The lock is not re-entrant: a statement function never
// calls another one while it holds it.
//
// Start-up creates it once with `open_database` and registers it as the service `db`; commands,
// the indexing worker, the folder-change dispatch and the garbage collector share that instance
// (whoever holds the std::shared_ptr keeps the connection open).
class Database {
public:
    // Exclusive use of the connection until destruction. Taking it rolls back a transaction that
    // an earlier holder left open, so no later statement commits into someone else's half-done work.
    class Lock {
    public:
        Lock(Lock&& other) noexcept;
        Lock& operator=(Lock&&) = delete;
        ~Lock();

        Connection& operator*() const { return *m_database->m_connection; }
        Connection* operator->() const { return m_database->m_connection.get(); }

    private:
        friend class Database;
        explicit Lock(Database& database);

        Database* m_database;
        std::unique_lock<std::mutex> m_guard;
    };

    Lock lock();

    // Runs `body(Connection&)` inside one transaction ("BEGIN IMMEDIATE") under one hold of the
    // lock, and commits when it succeeds. `body` returns a Result; when it fails, or the commit
    // fails, or it throws, the transaction is rolled back and nothing of it remains.
    template <class Body>
    auto transaction(Body&& body) -> std::invoke_result_t<Body, Connection&>;

    // Runs `body(Connection&)` in a transaction shared with the concurrent callers of this function
    // (database/joined_writes.hpp): inside a savepoint of its own, answered once the shared
    // transaction committed. `body` returns a Result; when it fails, only what it wrote is rolled
    // back; when the commit fails, its failure is the outcome. `body` may run on another thread
    // than the caller's, which waits for it meanwhile.
    template <class Body>
    auto joined_transaction(Body&& body) -> std::invoke_result_t<Body, Connection&>;

    // How many joined transactions ended since the open, and how many calls wait to be taken into
    // the next one now.
    std::uint64_t joined_batches() const { return m_joined.batches(); }
    std::size_t joined_waiting() const { return m_joined.waiting(); }

    // The database file this service was opened on.
    const std::filesystem::path& path() const { return m_path; }

    // Changes made through the connection since it was opened (every INSERT, UPDATE and DELETE row).
    std::int64_t total_changes();

    // Lets go of what the connection holds of the file: its page cache and the pages of its memory
    // map (the map is dropped and made again, empty), then hands the freed heap back to the system.
    // For a moment of rest after heavy work; the next statements read their pages back in.
    void release_memory();

    // When the open trusted the last integrity check rather than checking (database/integrity_check.hpp),
    // checks the file again after `delay`, on a thread and a connection of its own, and records the
    // result; nothing when the open checked already. For a process that stays: the check reads the
    // whole file, and closing the database stops it. Called at most once.
    void check_integrity_later(std::chrono::milliseconds delay);

    // Stops a background check under way and closes the connection; this process's session mark
    // goes last.
    ~Database();

private:
    friend Result<std::shared_ptr<Database>> open_database(const std::filesystem::path& database_file);
    Database(std::unique_ptr<Connection> connection, std::filesystem::path path);

    // Declared first so that it goes last: the mark says the database is open.
    std::unique_ptr<DatabaseSession> m_session;
    bool m_check_due = false; // the open trusted the last check
    std::unique_ptr<Connection> m_connection;
    std::filesystem::path m_path;
    std::thread m_checker;
    std::mutex m_checker_mutex;
    std::condition_variable m_checker_wake;
    std::atomic<bool> m_closing{false};
    std::mutex m_mutex;
    std::atomic<std::thread::id> m_owner{}; // the thread holding the lock, to catch re-entry
    JoinedWrites m_joined;
};

// Widens `connection`'s memory map (the main connection's, locked) to the whole file, from now
// until the next `release_memory`, which maps at most the first 256 MiB again, as at the open.
// For a scan of every stored vector: through the map a page read is a copy, from the file it is
// a system call, which costs more than the arithmetic over the page. The pages a scan touches stay
// mapped until then; they are the system's file cache's own pages, not a copy of them.
Result<void> map_whole_file(Connection& connection);

// Opens (creating it if needed) the database file `database_file`, configures the connection,
// brings the schema to version 27, sets up the vector table of the default embedding model when
// the vector extension answers, and checks the file's integrity when something since the last
// check calls for it (database/integrity_check.hpp). Register the vector extension
// (`register_vector_extension`) before calling it.
//
// Fails, leaving no connection open, with:
// - SQLite's message when the file cannot be opened or created, or a setting cannot be applied;
// - "Attempt to migrate a database with a migration number that is too high ..." when a newer
//   build wrote the file; the file is then left as it was, byte for byte;
// - "Migration N (file) failed ...: <SQLite's message>" when a migration fails; the migrations
//   are rolled back and the file keeps its previous version;
// - SQLite's message when the vector table or the `active_vec_table` setting cannot be written;
// - "Database corrupted: " and the first line of SQLite's report when the integrity check fails.
Result<std::shared_ptr<Database>> open_database(const std::filesystem::path& database_file);

template <class Body>
auto Database::transaction(Body&& body) -> std::invoke_result_t<Body, Connection&>
{
    using Outcome = std::invoke_result_t<Body, Connection&>;
    auto locked = lock();
    auto begun = Transaction::begin(*locked, TransactionMode::Immediate);
    if (!begun)
        return Outcome(Unexpected(begun.error()));
    Transaction guard = std::move(*begun);
    Outcome outcome = body(*locked);
    if (!outcome)
        return outcome;
    if (auto committed = guard.commit(); !committed)
        return Outcome(Unexpected(committed.error()));
    return outcome;
}

template <class Body>
auto Database::joined_transaction(Body&& body) -> std::invoke_result_t<Body, Connection&>
{
    using Outcome = std::invoke_result_t<Body, Connection&>;
    std::optional<Outcome> outcome;
    const JoinedWrites::Work work = [&](Connection& connection) -> Result<void> {
        outcome.emplace(body(connection));
        if (!*outcome)
            return Unexpected(outcome->error());
        return ok();
    };
    if (auto ran = m_joined.run(*this, work); !ran) {
        // The work's own failure, or the commit's when the work succeeded.
        if (outcome && !*outcome)
            return std::move(*outcome);
        return Outcome(Unexpected(ran.error()));
    }
    return std::move(*outcome);
}

} // namespace ostrel
