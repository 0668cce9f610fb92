#pragma once

// The bridge's connection threads: every open connection has a thread of its own, so that a
// connection whose call takes minutes (an import, an export, a model's answer) or whose client
// sends its request head byte by byte never makes another connection wait for a thread.
//
// Lifecycle: a connection handed to enqueue() runs on a thread that has none; when every thread
// is busy, a new one starts, up to `most`; past that the connection waits its turn in order.
// A thread that has had no connection for `idle_end` ends, as long as more than `kept` remain
// (a quiet program keeps few threads, and their allocator caches, at rest). shutdown() runs the
// connections still waiting, then joins every thread. After each connection, freed memory is
// handed back to the system when much work was done (memory_release.hpp).

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include <httplib.h>

namespace ostrel {

class ConnectionThreads final : public httplib::TaskQueue {
public:
    ConnectionThreads(std::size_t kept, std::size_t most, std::chrono::milliseconds idle_end);
    ~ConnectionThreads() override;
    ConnectionThreads(const ConnectionThreads&) = delete;
    ConnectionThreads& operator=(const ConnectionThreads&) = delete;

    void enqueue(std::function<void()> connection) override;
    void shutdown() override;

private:
    void work();
    // Threads that have ended, taken out of m_threads to be joined without the lock.
    std::vector<std::thread> take_ended_locked();
    std::size_t live_locked() const { return m_threads.size() - m_ended.size(); }

    const std::size_t m_kept;
    const std::size_t m_most;
    const std::chrono::milliseconds m_idle_end;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_waiting;
    std::list<std::thread> m_threads;
    std::vector<std::thread::id> m_ended;
    std::size_t m_busy = 0;
    bool m_shutting_down = false;
};

} // namespace ostrel
