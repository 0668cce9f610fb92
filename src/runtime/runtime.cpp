/*
 * Hands tasks to two work pools and keeps one further thread that only waits for timers. An
 * expired timer spawns its task on the worker pool, and the worker posts the next wait back to the
 * timer thread, so timers are armed on that thread alone. Shutdown sets the stopped flag, ends the
 * timers and then joins the pools, once.
 */
#include "runtime/runtime.hpp"

#include <mutex>
#include <thread>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>

#include "runtime/work_pool.hpp"

namespace ostrel {

// The pools start their threads as work arrives and the timers' thread starts with the first timer,
// so a short run (one command, then exit) starts only the threads it uses.
struct Runtime::Impl {
    Impl(unsigned workers, unsigned blocking)
        : worker_pool(workers)
        , blocking_pool(blocking)
        , timer_guard(asio::make_work_guard(timer_context))
    {
    }

    // Starts the timers' thread unless it runs already or shutdown has begun.
    void start_timer_thread()
    {
        std::lock_guard lock(timer_mutex);
        // Both tests are made under the mutex that shutdown() takes after setting the flag: a
        // thread started before that is joined there, and none starts later.
        if (!timer_thread.joinable() && !stopped.load())
            timer_thread = std::thread([this] { timer_context.run(); });
    }

    WorkPool worker_pool;
    WorkPool blocking_pool;
    asio::io_context timer_context;
    // Keeps run() from returning while no timer is pending. Declared after timer_context, which it
    // is built from.
    asio::executor_work_guard<asio::io_context::executor_type> timer_guard;
    std::mutex timer_mutex;
    std::thread timer_thread;
    std::atomic<bool> stopped{false};
    std::once_flag shutdown_once;
};

Runtime::Runtime(unsigned worker_threads, unsigned blocking_threads)
    : m_impl(std::make_unique<Impl>(worker_threads == 0 ? 1 : worker_threads,
                                    blocking_threads == 0 ? 1 : blocking_threads))
{
}

Runtime::~Runtime() { shutdown(); }

void Runtime::spawn(std::function<void()> task)
{
    if (m_impl->stopped.load())
        return;
    m_impl->worker_pool.post(std::move(task));
}

void Runtime::spawn_blocking(std::function<void()> work)
{
    if (m_impl->stopped.load())
        return;
    m_impl->blocking_pool.post(std::move(work));
}

namespace {

// One timer that re-arms itself after each run when `interval` is set.
struct RepeatingTimer : std::enable_shared_from_this<RepeatingTimer> {
    RepeatingTimer(asio::io_context& context, Runtime& runtime, std::chrono::milliseconds interval,
                   std::function<void()> task, std::shared_ptr<std::atomic<bool>> cancelled)
        : timer(context), runtime(runtime), interval(interval), task(std::move(task)), cancelled(std::move(cancelled))
    {
    }

    void arm(std::chrono::milliseconds delay)
    {
        timer.expires_after(delay);
        // The captured pointer keeps the timer alive: between runs nothing but its pending handler
        // owns it. Cancelling does not end the wait; the flag is read when the wait is over.
        timer.async_wait([self = shared_from_this()](const std::error_code& error) {
            if (error || self->cancelled->load())
                return;
            self->runtime.spawn([self] {
                // Read again because the task may have been cancelled while queued for a worker.
                if (self->cancelled->load())
                    return;
                self->task();
                // The next wait starts only after the run: with an interval of 100 ms and a run of
                // 30 ms, starts lie about 130 ms apart. Without a new wait the last reference goes
                // and the timer is freed.
                if (self->interval.count() > 0 && !self->cancelled->load())
                    asio::post(self->timer.get_executor(), [self] { self->arm(self->interval); });
            });
        });
    }

    asio::steady_timer timer;
    Runtime& runtime;
    std::chrono::milliseconds interval;
    std::function<void()> task;
    std::shared_ptr<std::atomic<bool>> cancelled;
};

} // namespace

TimerHandle Runtime::after(std::chrono::milliseconds delay, std::function<void()> task)
{
    // An interval of zero is never re-armed, which makes this a single run.
    return every(delay, std::chrono::milliseconds(0), std::move(task));
}

TimerHandle Runtime::every(std::chrono::milliseconds first_delay, std::chrono::milliseconds interval,
                           std::function<void()> task)
{
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    auto timer = std::make_shared<RepeatingTimer>(m_impl->timer_context, *this, interval, std::move(task), cancelled);
    // May precede the thread's start: the context holds the handler until run() takes it.
    asio::post(m_impl->timer_context, [timer, first_delay] { timer->arm(first_delay); });
    m_impl->start_timer_thread();
    return TimerHandle(cancelled);
}

bool Runtime::stopped() const { return m_impl->stopped.load(); }

void Runtime::shutdown()
{
    std::call_once(m_impl->shutdown_once, [this] {
        // Set before the joins, so that spawn() and spawn_blocking() drop new work while the pools
        // finish what they hold.
        m_impl->stopped.store(true);
        m_impl->timer_guard.reset();
        m_impl->timer_context.stop();
        {
            std::lock_guard lock(m_impl->timer_mutex);
            if (m_impl->timer_thread.joinable())
                m_impl->timer_thread.join();
        }
        // Workers first: one may be waiting in run_blocking() for a result that the blocking pool
        // must still produce.
        m_impl->worker_pool.join();
        m_impl->blocking_pool.join();
    });
}

} // namespace ostrel
