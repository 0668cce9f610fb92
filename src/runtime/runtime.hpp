#pragma once

// The asynchronous runtime: a pool of worker threads for tasks (asynchronous commands, background
// work), a separate pool for blocking work (files, the database, conversion) so that slow I/O never
// starves the tasks, and timers whose callbacks run as tasks.
//
// Lifecycle: created once at start-up, before the first task; `shutdown()` stops the timers, lets
// queued work finish and joins every thread. Tasks spawned after shutdown are dropped.

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <type_traits>

namespace ostrel {

// Cancels a timer when `cancel()` is called; a dropped handle leaves the timer running.
class TimerHandle {
public:
    TimerHandle() = default;
    explicit TimerHandle(std::shared_ptr<std::atomic<bool>> cancelled) : m_cancelled(std::move(cancelled)) {}
    void cancel() const
    {
        if (m_cancelled)
            m_cancelled->store(true);
    }

private:
    std::shared_ptr<std::atomic<bool>> m_cancelled;
};

class Runtime {
public:
    Runtime(unsigned worker_threads, unsigned blocking_threads);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Runs `task` on a worker thread.
    void spawn(std::function<void()> task);

    // Runs `work` on the blocking pool.
    void spawn_blocking(std::function<void()> work);

    // Runs `work` on the blocking pool and waits for its value. Meant for tasks on the worker pool.
    template <class F>
    auto run_blocking(F&& work) -> std::invoke_result_t<F>
    {
        using R = std::invoke_result_t<F>;
        // After shutdown the pool takes no work: run it here rather than wait for an answer that
        // would never come.
        if (stopped())
            return std::invoke(std::forward<F>(work));
        auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(work));
        auto result = task->get_future();
        spawn_blocking([task] { (*task)(); });
        return result.get();
    }

    // Runs `task` once on a worker thread after `delay`.
    TimerHandle after(std::chrono::milliseconds delay, std::function<void()> task);

    // Runs `task` on a worker thread after `first_delay`, then every `interval` after the previous
    // run ended, so that two runs never overlap.
    TimerHandle every(std::chrono::milliseconds first_delay, std::chrono::milliseconds interval,
                      std::function<void()> task);

    void shutdown();
    // True once shutdown() has begun.
    bool stopped() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace ostrel
