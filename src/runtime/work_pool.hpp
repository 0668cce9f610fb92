#pragma once

// A pool of threads that start as work arrives: a thread is started when a task is posted and every
// started thread is busy, up to `limit` threads; the threads then stay for the life of the pool. A
// run that posts little (one command, then exit) starts one or two threads instead of the whole pool.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ostrel {

class WorkPool {
public:
    explicit WorkPool(unsigned limit);
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    // Queues `task`; tasks start in the order they were posted.
    void post(std::function<void()> task);

    // Runs every queued task to its end, those the tasks post meanwhile included, then joins every
    // thread. Work posted after join has returned is not run.
    void join();

    // How many threads have been started so far.
    unsigned started_threads() const;

private:
    void work();

    const unsigned m_limit;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
    std::vector<std::thread> m_threads;
    unsigned m_idle = 0;
    unsigned m_started = 0;
    bool m_joining = false;
};

} // namespace ostrel
