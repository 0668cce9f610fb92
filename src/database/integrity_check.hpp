#pragma once

// When the database file's integrity is checked, and the record of the last check.
//
// `PRAGMA integrity_check` reads every page of the file, the vector tables' too: its cost grows
// with the database, seconds for a workspace with its embeddings. The open runs it before the
// database is trusted only when something since the last check could have damaged the file or
// changed how it is read:
//   - a session before this one ended without closing the database (database_session.hpp);
//   - this program, its SQLite or the schema differ from those of the last check (an upgrade, a
//     new database, the migrations just run);
//   - the last check found the file damaged, or there is no record of a check (none ran, or the
//     record cannot be read).
//   - no session of this program has the database open, and the file is not as the last one left
//     it (another program wrote it, or put another file in its place): its size, modification
//     time or identity differ from those recorded at that close, or a write-ahead log lies beside
//     it.
// Otherwise the open trusts the last check, and a process that stays (the window, the server)
// checks again in the background, on a connection of its own, never on the way to a command's
// answer (`Database::check_integrity_later`). Its result is recorded: a damage it finds fails the
// next open's check, before the database is trusted again.
//
// The record is "<database file>.integrity" beside the database, a JSON object: "program" (this
// program's version), "sqlite" (SQLite's source id), "schema" (the schema version), "result" ("ok"
// or the first line of SQLite's report), "checkedAt" (RFC 3339), "checkMs", and "leftAs" (the
// file's "size", "modifiedNs" and "inode" when the last session closed it, or null while a session
// has it open). It is written over in place and never flushed: a record lost or torn in a crash or
// a power cut no longer reads, and only makes the next open check.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "util/result.hpp"

namespace ostrel {

// What tells one state of the database file from another.
struct DatabaseFileState {
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;
    std::uint64_t inode = 0;

    bool operator==(const DatabaseFileState&) const = default;
};

struct IntegrityRecord {
    std::string program;
    std::string sqlite;
    int schema = 0;
    std::string result; // "ok", or the first line of SQLite's report
    std::string checked_at;
    double check_ms = 0;
    std::optional<DatabaseFileState> left_as; // as the last session closed it
};

// The record of the last check of the database at `database`; nothing when there is none or it
// cannot be read.
std::optional<IntegrityRecord> read_integrity_record(const std::filesystem::path& database);

// What the open knows of the sessions before it (database_session.hpp).
struct EarlierSessions {
    bool ended_abnormally = false;
    bool still_open = false; // other processes have the database open
};

// True when the open must check the file at `database` before trusting it, as said above.
bool integrity_check_due_now(const std::filesystem::path& database, const std::optional<IntegrityRecord>& record,
                             const EarlierSessions& sessions);

// Records how the last session leaves the file, at its close, so that the next open can tell
// whether it was written since; nothing when no check was recorded.
void record_database_closed(const std::filesystem::path& database);

// What a check found.
enum class IntegrityOutcome { Sound, Damaged, Stopped };

struct IntegrityCheck {
    IntegrityOutcome outcome = IntegrityOutcome::Sound;
    std::string report; // SQLite's first line when damaged
};

// Runs `PRAGMA integrity_check` (its first row) on a read-only connection of its own, without the
// memory map and with a small page cache, closed right after, so that the pages it reads stay in the
// system's file cache and not in this process. Logs its time or its report and records the result
// beside the database (a stopped check records nothing). `stop`, when set, ends a check under way
// (Stopped). Fails with SQLite's message when the check cannot run.
Result<IntegrityCheck> check_database_integrity(const std::filesystem::path& database,
                                                const std::atomic<bool>* stop = nullptr);

} // namespace ostrel
