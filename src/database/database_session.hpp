#pragma once

// The marks of the processes that have a database open, so that the next open can tell whether an
// earlier one ended without closing it (a crash, a kill, a power cut).
//
// Each process that opens the database leaves a mark beside it for as long as it keeps it open: a
// file named after the database, the process and the open ("ostrel.db.session-4312-0"), locked by
// that process (flock) from before it appears under its name. Its normal end removes it. A mark
// whose lock can be taken belongs to a process that is gone without removing it: an abnormal end
// (the lock goes with the process, however it ended). Such a mark is
// removed only once the database was found sound after it (`clear_ended`), so that an open that
// fails its check, or is itself killed, leaves it for the next one to see.
//
// A folder in which no mark can be made counts as one whose last session ended abnormally: the
// marks then cannot vouch for anything.

#include <filesystem>
#include <string>
#include <vector>

namespace ostrel {

class DatabaseSession {
public:
    // Marks this process's session of the database at `database` and looks for the marks of
    // sessions that ended abnormally. Call it while holding the database folder's opening lock.
    explicit DatabaseSession(const std::filesystem::path& database);
    // Removes this process's mark.
    ~DatabaseSession();
    DatabaseSession(const DatabaseSession&) = delete;
    DatabaseSession& operator=(const DatabaseSession&) = delete;

    // True when a session before this one ended without removing its mark (or none can be made).
    bool earlier_ended_abnormally() const { return m_unmarked || !m_ended.empty(); }
    // True when other processes had the database open at this one's start (their marks are locked).
    bool others_open_at_start() const { return m_others_open; }
    // True when other processes have the database open now.
    bool others_open_now() const;
    // Removes the marks of the sessions that ended abnormally, once the database was found sound.
    void clear_ended();

private:
    std::filesystem::path m_folder;
    std::string m_prefix;
    std::filesystem::path m_mark;
    int m_fd = -1;
    bool m_unmarked = false;
    bool m_others_open = false;
    std::vector<std::filesystem::path> m_ended;
};

} // namespace ostrel
