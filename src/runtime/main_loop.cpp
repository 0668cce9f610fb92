/*
 * Runs posted tasks in order on the thread that calls run(), with one mutex guarding the queue,
 * the quit flag and the thread id.
 */
#include "runtime/main_loop.hpp"

namespace ostrel {

void QueueMainLoop::post(std::function<void()> task)
{
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void QueueMainLoop::run()
{
    {
        std::lock_guard lock(m_mutex);
        m_thread = std::this_thread::get_id();
    }
    while (true) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_quit || !m_tasks.empty(); });
            // Tested before the queue, so tasks still waiting at quit are not run.
            if (m_quit)
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        // Called without the lock, so a task may itself post() or quit().
        task();
    }
}

void QueueMainLoop::quit()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
}

bool QueueMainLoop::is_main_thread() const
{
    std::lock_guard lock(m_mutex);
    return std::this_thread::get_id() == m_thread;
}

} // namespace ostrel
