/*
 * Runs queued work on a pool of threads that grows under load and shrinks when idle. enqueue()
 * puts work in m_waiting and starts a run() thread when too few are free; run() takes the work in
 * order and runs it unlocked. A thread cannot join itself, so one that ends leaves its id in
 * m_ended, for the next enqueue() to collect or shutdown() to join.
 */
#include "shell/http/call_threads.hpp"

#include <algorithm>

#include "shell/memory_release.hpp"

namespace ostrel {

CallThreads::CallThreads(std::size_t kept, std::size_t most, std::chrono::milliseconds idle_end)
    : m_kept(kept), m_most(std::max<std::size_t>(most, 1)), m_idle_end(idle_end)
{
}

CallThreads::~CallThreads() { shutdown(); }

std::vector<std::thread> CallThreads::take_ended_locked()
{
    std::vector<std::thread> ended;
    for (auto it = m_threads.begin(); it != m_threads.end();) {
        if (std::find(m_ended.begin(), m_ended.end(), it->get_id()) != m_ended.end()) {
            ended.push_back(std::move(*it));
            it = m_threads.erase(it);
        } else {
            ++it;
        }
    }
    // Cleared together with the erase above, or live_locked() would be off: 5 threads with 2 ended
    // count as 3 live, and afterwards still do, as 3 minus 0.
    m_ended.clear();
    return ended;
}

void CallThreads::enqueue(std::function<void()> work)
{
    std::vector<std::thread> ended;
    {
        std::lock_guard lock(m_mutex);
        ended = take_ended_locked();
        m_waiting.push_back(std::move(work));
        // More work waiting than threads free to take it: one more thread.
        if (m_waiting.size() > live_locked() - m_busy && live_locked() < m_most)
            m_threads.emplace_back([this] { run(); });
    }
    m_wake.notify_one();
    // An ended thread has left run() already; joining it only collects it.
    for (std::thread& thread : ended)
        thread.join();
}

void CallThreads::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        const bool woken = m_wake.wait_for(lock, m_idle_end, [&] { return m_shutting_down || !m_waiting.empty(); });
        if (!woken) {
            if (live_locked() > m_kept) {
                // Noted under the lock, so the next thread to time out sees one live thread fewer
                // and the shrinking stops at m_kept.
                m_ended.push_back(std::this_thread::get_id());
                return;
            }
            continue;
        }
        if (m_waiting.empty())
            return; // shutting down, nothing left to run
        auto work = std::move(m_waiting.front());
        m_waiting.pop_front();
        ++m_busy;
        lock.unlock();
        work();
        work = nullptr; // what it holds goes now, not when the next work comes
        release_memory_if_due();
        lock.lock();
        --m_busy;
    }
}

void CallThreads::shutdown()
{
    std::list<std::thread> threads;
    {
        std::lock_guard lock(m_mutex);
        m_shutting_down = true;
        // Moved out because the threads need m_mutex to finish, so they are joined without it; a
        // second call finds an empty list.
        threads = std::move(m_threads);
        m_threads.clear();
        m_ended.clear();
    }
    m_wake.notify_all();
    for (std::thread& thread : threads)
        if (thread.joinable())
            thread.join();
}

} // namespace ostrel
