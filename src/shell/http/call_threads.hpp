#pragma once

// The bridge's call threads: every call whose request has come whole runs on a thread of its own,
// so that a call that takes minutes (an import, an export, a model's answer) never makes another
// wait for a thread. Connections themselves hold no thread: the loop (connection_loop.hpp) reads
// every head and body, and only a whole request takes a thread, until its answer is written.
//
// Lifecycle: work handed to enqueue() runs on a thread that has none; when every thread is busy,
// a new one starts, up to `most`; past that the work waits its turn in order. A thread that has
// had no work for `idle_end` ends, as long as more than `kept` remain (a quiet program keeps few
// threads, and their allocator caches, at rest). shutdown() runs the work still waiting, then
// joins every thread. After each piece of work, freed memory is handed back to the system when
// much work was done (memory_release.hpp).

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace ostrel {

class CallThreads {
public:
    CallThreads(std::size_t kept, std::size_t most, std::chrono::milliseconds idle_end);
    ~CallThreads();
    CallThreads(const CallThreads&) = delete;
    CallThreads& operator=(const CallThreads&) = delete;

    void enqueue(std::function<void()> work);
    void shutdown();

private:
    void run();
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
