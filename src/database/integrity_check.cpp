#include "database/integrity_check.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "database/connection.hpp"
#include "database/log_targets.hpp"
#include "database/migrations/migration_runner.hpp"
#include "sqlite3.h"
#include "util/log.hpp"
#include "util/time_format.hpp"

#ifndef OSTREL_APP_VERSION
#error "OSTREL_APP_VERSION must name the program's version"
#endif

namespace ostrel {

namespace {

namespace fs = std::filesystem;

constexpr int k_check_flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;

// 2 MB of page cache: the check reads each page once, a larger cache would only hold more of it.
constexpr std::string_view k_check_settings =
    "PRAGMA mmap_size = 0;"
    "PRAGMA cache_size = -2000;"
    "PRAGMA busy_timeout = 5000;";

// SQLite asks this every so many steps of the check; a non-zero answer ends it.
constexpr int k_stop_poll_steps = 10000;

fs::path record_path(const fs::path& database) { return fs::path(database.native() + ".integrity"); }

int stop_requested(void* stop) { return static_cast<const std::atomic<bool>*>(stop)->load() ? 1 : 0; }

std::optional<DatabaseFileState> file_state(const fs::path& file)
{
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return std::nullopt;
    return DatabaseFileState{static_cast<std::uint64_t>(info.st_size),
                             static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
                             static_cast<std::uint64_t>(info.st_ino)};
}

bool has_write_ahead_log(const fs::path& database)
{
    const auto log = file_state(fs::path(database.native() + "-wal"));
    return log && log->size > 0;
}

void write_record(const fs::path& database, const IntegrityRecord& record)
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["program"] = record.program;
    json["sqlite"] = record.sqlite;
    json["schema"] = record.schema;
    json["result"] = record.result;
    json["checkedAt"] = record.checked_at;
    json["checkMs"] = record.check_ms;
    if (record.left_as)
        json["leftAs"] = {{"size", record.left_as->size},
                          {"modifiedNs", record.left_as->modified_ns},
                          {"inode", record.left_as->inode}};
    else
        json["leftAs"] = nullptr;
    // Written over in place rather than replaced by a rename: a rename frees the old file, which on
    // some disks costs more than the rest of a launch. A torn record (a crash while it is written)
    // no longer reads as JSON, and the next open then checks: the one way a record may fail.
    const fs::path target = record_path(database);
    const std::string text = json.dump() + "\n";
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    const bool written = fd >= 0 && ::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()) &&
                         ::ftruncate(fd, static_cast<off_t>(text.size())) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!written)
        log::get(k_database_log_target)->warn("The result of the integrity check could not be recorded at {}", target.string());
}

} // namespace

std::optional<IntegrityRecord> read_integrity_record(const fs::path& database)
{
    std::ifstream file(record_path(database));
    if (!file)
        return std::nullopt;
    std::stringstream text;
    text << file.rdbuf();
    const auto json = nlohmann::json::parse(text.str(), nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    IntegrityRecord record;
    record.program = json.value("program", "");
    record.sqlite = json.value("sqlite", "");
    record.schema = json.value("schema", 0);
    record.result = json.value("result", "");
    record.checked_at = json.value("checkedAt", "");
    record.check_ms = json.value("checkMs", 0.0);
    if (const auto left = json.find("leftAs"); left != json.end() && left->is_object())
        record.left_as = DatabaseFileState{left->value("size", std::uint64_t{0}), left->value("modifiedNs", std::int64_t{0}),
                                           left->value("inode", std::uint64_t{0})};
    return record;
}

bool integrity_check_due_now(const fs::path& database, const std::optional<IntegrityRecord>& record,
                             const EarlierSessions& sessions)
{
    if (sessions.ended_abnormally || !record || record->result != "ok" || record->program != OSTREL_APP_VERSION ||
        record->sqlite != ::sqlite3_sourceid() || record->schema != k_schema_version)
        return true;
    // A session still open vouches for the file; with none, it must be as the last one left it.
    if (sessions.still_open)
        return false;
    return !record->left_as || file_state(database) != record->left_as || has_write_ahead_log(database);
}

void record_database_closed(const fs::path& database)
{
    auto record = read_integrity_record(database);
    if (!record)
        return;
    record->left_as = file_state(database);
    write_record(database, *record);
}

Result<IntegrityCheck> check_database_integrity(const fs::path& database, const std::atomic<bool>* stop)
{
    auto logger = log::get(k_database_log_target);
    const auto started = std::chrono::steady_clock::now();
    std::optional<std::string> report;
    {
        auto checker = OSTREL_TRY(Connection::open(database, k_check_flags));
        OSTREL_TRY_VOID(checker->execute_batch(k_check_settings));
        if (stop)
            ::sqlite3_progress_handler(checker->handle(), k_stop_poll_steps, stop_requested,
                                       const_cast<std::atomic<bool>*>(stop));
        auto checked = checker->query_text("PRAGMA integrity_check");
        if (!checked && stop && stop->load())
            return IntegrityCheck{IntegrityOutcome::Stopped, {}};
        report = OSTREL_TRY(std::move(checked)).value_or("");
    }
    // The check's page cache went back to the allocator; give it back to the system.
    ::malloc_trim(0);
    const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started);
    IntegrityRecord record{OSTREL_APP_VERSION, ::sqlite3_sourceid(), k_schema_version, *report,
                           format_rfc3339(now_utc(), UtcSuffix::PlusZero), elapsed.count()};
    write_record(database, record);
    if (*report == "ok") {
        logger->info("Database integrity verified OK in {:.1f} ms", elapsed.count());
        return IntegrityCheck{IntegrityOutcome::Sound, {}};
    }
    logger->error("Database integrity check failed: {}", *report);
    return IntegrityCheck{IntegrityOutcome::Damaged, std::move(*report)};
}

} // namespace ostrel
