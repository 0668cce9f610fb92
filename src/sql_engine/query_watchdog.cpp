#include "sql_engine/query_watchdog.hpp"

#include "sqlite3.h"

namespace ostrel {

QueryWatchdog::QueryWatchdog(sqlite3* connection, QueryDeadline& deadline)
    : m_connection(connection), m_deadline(deadline), m_thread([this] { watch(); })
{
}

QueryWatchdog::~QueryWatchdog()
{
    {
        std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void QueryWatchdog::watch()
{
    std::unique_lock lock(m_mutex);
    if (m_wake.wait_until(lock, m_deadline.at, [this] { return m_done; }))
        return;
    m_deadline.passed = true;
    // Safe from another thread while the connection is open; the destructor's join keeps it open
    // until this returns.
    sqlite3_interrupt(m_connection);
}

} // namespace ostrel
