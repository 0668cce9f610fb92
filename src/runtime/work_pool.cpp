#include "runtime/work_pool.hpp"

namespace ostrel {

WorkPool::WorkPool(unsigned limit)
    : m_limit(limit == 0 ? 1 : limit)
{
}

WorkPool::~WorkPool() { join(); }

void WorkPool::post(std::function<void()> task)
{
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(task));
    // Idle threads that were woken but have not taken their task yet still count as idle, so a
    // queue longer than the idle threads is work no thread will take soon. While joining, the
    // threads still running take what their tasks post.
    if (m_queue.size() > m_idle && m_started < m_limit && !m_joining) {
        ++m_started;
        m_threads.emplace_back([this] { work(); });
    } else
        m_wake.notify_one();
}

void WorkPool::join()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(m_mutex);
        m_joining = true;
        threads = std::move(m_threads);
        m_threads.clear();
    }
    m_wake.notify_all();
    for (auto& thread : threads)
        if (thread.joinable())
            thread.join();
}

unsigned WorkPool::started_threads() const
{
    std::lock_guard lock(m_mutex);
    return m_started;
}

void WorkPool::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        ++m_idle;
        m_wake.wait(lock, [this] { return !m_queue.empty() || m_joining; });
        --m_idle;
        if (m_queue.empty())
            return; // joining, and nothing is left to run
        auto task = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        task();
        task = nullptr;
        lock.lock();
    }
}

} // namespace ostrel
