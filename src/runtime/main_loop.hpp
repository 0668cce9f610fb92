#pragma once

// The main thread's loop. The window's toolkit loop or, without a window, a plain task queue: either
// way synchronous commands, window callbacks and exit handling run here, one at a time.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace ostrel {

class MainLoop {
public:
    virtual ~MainLoop() = default;
    // Queues `task` to run on the main thread; safe from any thread.
    virtual void post(std::function<void()> task) = 0;
    // Runs the loop on the calling thread until `quit()`.
    virtual void run() = 0;
    // Ends `run()` once the task being run has finished; safe from any thread.
    virtual void quit() = 0;
    virtual bool is_main_thread() const = 0;
};

// A main loop without a window: a queue drained by the thread that calls run().
class QueueMainLoop final : public MainLoop {
public:
    void post(std::function<void()> task) override;
    void run() override;
    void quit() override;
    bool is_main_thread() const override;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_quit = false;
    std::thread::id m_thread = std::this_thread::get_id();
};

} // namespace ostrel
