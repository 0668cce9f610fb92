#pragma once

// The clock of one recipe query: at its deadline it marks the query as out of time and
// interrupts the connection, so that a statement SQLite is running stops there instead of at its
// next step. The watchdog's thread is stopped and joined when the watchdog goes, which must be
// before the connection closes.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

struct sqlite3;

namespace ostrel {

struct QueryDeadline {
    std::chrono::steady_clock::time_point at;
    // Set by whichever noticed the deadline first: the watchdog or the progress handler.
    std::atomic<bool> passed{false};
};

class QueryWatchdog {
public:
    QueryWatchdog(sqlite3* connection, QueryDeadline& deadline);
    ~QueryWatchdog();

    QueryWatchdog(const QueryWatchdog&) = delete;
    QueryWatchdog& operator=(const QueryWatchdog&) = delete;

private:
    void watch();

    sqlite3* m_connection;
    QueryDeadline& m_deadline;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_thread;
};

} // namespace ostrel
