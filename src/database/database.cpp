// Design note: the main database connection.
//
// One connection, one lock. SQLite is compiled thread-safe, but the connection is opened without
// its own mutex (SQLITE_OPEN_NOMUTEX): `Database::lock()` is the only way to the connection, so at
// most one statement or transaction runs at a time in this process. Other processes (a second
// instance, the command-line tools) meet the file's own locks; the busy timeout of 5,000 ms makes
// a statement wait for them before it fails with "database is locked".
//
// Statements. Each statement function asks the connection for its SQL; the connection prepares it
// once and keeps it, and every `Statement` handle resets its statement and clears its bindings
// when it goes out of scope, so the next holder of the lock finds it fresh. A handle must not
// outlive the lock that produced it.
//
// Transactions. `Transaction` (or `Database::transaction`) begins under a held lock and keeps it
// until commit. A guard that is destroyed without a commit, whether by an early error return or by
// an exception, rolls back. If a holder nevertheless left a transaction open (raw "BEGIN" without a
// guard), the next `lock()` rolls it back and logs a warning: later statements never commit into
// work that another holder abandoned half-way.
//
// Opening, in this order:
//   0. take the exclusive lock of the database's folder (flock), held to the end of step 6, so that
//      processes opening the file at once set it up one after another;
//   1. open the file read-write, creating it, URI names accepted, no SQLite mutex, with the busy
//      timeout;
//   2. read the schema version and refuse a file written by a newer build. This comes before the
//      connection settings because switching to WAL rewrites the file header: a refused file must
//      be left exactly as it was;
//   3. the seven connection settings as one batch (WAL, synchronous NORMAL, foreign keys, cache,
//      temp store, mmap, busy timeout), then the journal mode read back;
//   4. probe the vector extension (`SELECT vec_version()`); without it the database still opens;
//   5. run the pending migrations in one transaction (migrations/migration_runner.hpp);
//   6. with the vector extension only, create the default model's vector table and record it as
//      `active_vec_table` (vec_tables.hpp);
//   7. `PRAGMA integrity_check`, first row only, when a session before this one ended abnormally,
//      when the program, SQLite or the schema changed since the last check (the migrations of
//      step 5 included), or when the last check failed or left no record: anything but "ok" fails
//      the open. Otherwise the last check is trusted, and a process that stays checks again in the
//      background (`check_integrity_later`). See integrity_check.hpp.
// From step 0 to the close, this process's session mark lies beside the file
// (database_session.hpp); the next open tells an abnormal end by it.
// The connection then stays open for the life of the process.

#include "database/database.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>

#include "database/integrity_check.hpp"
#include "database/log_targets.hpp"
#include "util/log.hpp"
#include "database/migrations/migration_runner.hpp"
#include "database/vec_tables.hpp"
#include "sqlite3.h"

namespace ostrel {

namespace {

constexpr int k_open_flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;

constexpr std::string_view k_connection_settings =
    "PRAGMA journal_mode = WAL;"
    "PRAGMA synchronous = NORMAL;"
    "PRAGMA foreign_keys = ON;"
    "PRAGMA cache_size = -64000;"
    "PRAGMA temp_store = MEMORY;"
    "PRAGMA mmap_size = 268435456;"
    "PRAGMA busy_timeout = 5000;";

// The memory map dropped and made again at the size above.
constexpr std::string_view k_map_reset = "PRAGMA mmap_size = 0; PRAGMA mmap_size = 268435456;";

// A map of the whole file: 1 TiB, the most this build of SQLite maps (it maps no more than the
// file holds). The same size again changes nothing, so the pages already mapped stay.
constexpr std::string_view k_whole_file_map = "PRAGMA mmap_size = 1099511627776;";

constexpr std::string_view k_busy_timeout = "PRAGMA busy_timeout = 5000;";

// An exclusive lock on the database's folder, held while this process opens the database and
// brings its schema up to date; released when it goes. The folder rather than a file beside the
// database: SQLite's own locks on its files would be dropped when another descriptor of one of
// them is closed, and no new file appears in the folder. Without a folder to lock (it cannot be
// opened) the open goes on unlocked, as the migrations' own write lock still keeps them whole.
class OpeningTurn {
public:
    explicit OpeningTurn(const std::filesystem::path& folder)
        : m_fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd < 0)
            return;
        while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~OpeningTurn()
    {
        if (m_fd >= 0)
            ::close(m_fd); // closing the descriptor releases the lock
    }
    OpeningTurn(const OpeningTurn&) = delete;
    OpeningTurn& operator=(const OpeningTurn&) = delete;

private:
    int m_fd;
};

bool probe_vector_extension(Connection& connection)
{
    auto logger = log::get(k_database_log_target);
    auto version = connection.query_text("SELECT vec_version()");
    if (version) {
        logger->info("sqlite-vec available, version: {}", version->value_or(""));
        return true;
    }
    logger->warn("sqlite-vec not available: {}. Vector search disabled.", version.error().message());
    logger->warn("Hint: sqlite-vec may require a release build or specific SQLite compilation flags");
    return false;
}

} // namespace

Database::Lock::Lock(Database& database)
    : m_database(&database)
{
    if (database.m_owner.load() == std::this_thread::get_id()) {
        // A statement function called another one while holding the lock: with a plain mutex this
        // thread would wait for itself forever.
        log::get(k_database_log_target)->critical("Database lock taken twice by one thread");
        std::abort();
    }
    m_guard = std::unique_lock(database.m_mutex);
    database.m_owner.store(std::this_thread::get_id());

    Connection& connection = *database.m_connection;
    if (connection.in_transaction()) {
        log::get(k_database_log_target)
            ->warn("Rolling back a transaction that an earlier holder of the database lock left open");
        if (auto rolled_back = connection.execute_batch("ROLLBACK"); !rolled_back)
            log::get(k_database_log_target)->error("Rollback failed: {}", rolled_back.error().message());
    }
}

Database::Lock::Lock(Lock&& other) noexcept
    : m_database(other.m_database)
    , m_guard(std::move(other.m_guard))
{
    other.m_database = nullptr;
}

Database::Lock::~Lock()
{
    if (m_database != nullptr && m_guard.owns_lock())
        m_database->m_owner.store(std::thread::id());
}

Database::Lock Database::lock()
{
    return Lock(*this);
}

Database::Database(std::unique_ptr<Connection> connection, std::filesystem::path path)
    : m_connection(std::move(connection))
    , m_path(std::move(path))
{
}

Database::~Database()
{
    {
        std::lock_guard lock(m_checker_mutex);
        m_closing = true;
    }
    m_checker_wake.notify_all();
    if (m_checker.joinable())
        m_checker.join();
    m_connection.reset();
    // The last session to close records how it leaves the file (database/integrity_check.hpp).
    if (m_session && !m_session->others_open_now())
        record_database_closed(m_path);
}

void Database::check_integrity_later(std::chrono::milliseconds delay)
{
    if (!m_check_due || m_checker.joinable())
        return;
    m_checker = std::thread([this, delay] {
        {
            std::unique_lock lock(m_checker_mutex);
            if (m_checker_wake.wait_for(lock, delay, [this] { return m_closing.load(); }))
                return;
        }
        auto checked = check_database_integrity(m_path, &m_closing);
        if (!checked)
            log::get(k_database_log_target)->warn("The integrity check in the background did not run: {}",
                                                  checked.error().message());
    });
}

std::int64_t Database::total_changes()
{
    auto locked = lock();
    return ::sqlite3_total_changes64(locked->handle());
}

void Database::release_memory()
{
    {
        auto locked = lock();
        ::sqlite3_db_release_memory(locked->handle());
        // A new size unmaps the file (when no page of the map is in use, as at rest); the map is
        // made again at its full size without any page read.
        if (auto reset = locked->execute_batch(k_map_reset); !reset)
            log::get(k_database_log_target)->warn("The memory map was not dropped: {}", reset.error().message());
    }
    ::malloc_trim(0);
}

Result<void> map_whole_file(Connection& connection)
{
    return connection.execute_batch(k_whole_file_map);
}

Result<std::shared_ptr<Database>> open_database(const std::filesystem::path& database_file)
{
    auto logger = log::get(k_database_log_target);

    // An absolute path never starts with "file:", so it is never read as a URI with options.
    std::error_code ignored;
    std::filesystem::path path = std::filesystem::absolute(database_file, ignored);
    if (path.empty())
        path = database_file;

    // Processes that open the same file at once (several `ostrel invoke` on a new data folder)
    // set it up in turn: the first makes its tables, each after it finds them made.
    std::optional<OpeningTurn> turn(std::in_place, path.parent_path());
    auto session = std::make_unique<DatabaseSession>(path);
    auto connection = OSTREL_TRY(Connection::open(path, k_open_flags));
    // Before anything reads the file: a process that holds it a moment is waited for.
    OSTREL_TRY_VOID(connection->execute_batch(k_busy_timeout));
    OSTREL_TRY_VOID(refuse_newer_schema(*connection));
    const bool migrated = OSTREL_TRY(read_schema_version(*connection)) != k_schema_version;
    OSTREL_TRY_VOID(connection->execute_batch(k_connection_settings));

    auto journal_mode = OSTREL_TRY(connection->query_text("PRAGMA journal_mode")).value_or("");
    if (journal_mode != "wal")
        logger->warn("Expected WAL journal mode, got: {}", journal_mode);

    bool vec_enabled = probe_vector_extension(*connection);

    auto database = std::shared_ptr<Database>(new Database(std::move(connection), path));
    {
        auto locked = database->lock();
        OSTREL_TRY_VOID(run_migrations(*locked));
    }
    if (vec_enabled)
        OSTREL_TRY_VOID(create_vec_tables(*database));
    turn.reset();
    const EarlierSessions earlier{session->earlier_ended_abnormally(), session->others_open_at_start()};
    if (migrated || integrity_check_due_now(path, read_integrity_record(path), earlier)) {
        const IntegrityCheck checked = OSTREL_TRY(check_database_integrity(path));
        if (checked.outcome == IntegrityOutcome::Damaged)
            return fail("Database corrupted: ", checked.report);
        session->clear_ended();
    } else {
        database->m_check_due = true;
    }
    database->m_session = std::move(session);
    logger->info("Database initialized at {} (vec_enabled: {})", path.string(), vec_enabled);
    return database;
}

} // namespace ostrel
