#pragma once

// Blocking work waited for with a deadline. The work runs on the runtime's blocking pool; the
// waiting task stops waiting when the deadline passes and answers at once. The work is never
// joined or interrupted: it runs to its end on its pool thread, and its value is then dropped
// with the shared state it holds. Work that should stop early reads a cancel flag that the
// waiter sets (see convert/cancel_flag.hpp).

#include <chrono>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "runtime/runtime.hpp"

namespace ostrel {

template <class T>
struct DeadlineOutcome {
    enum class Kind { Done, TimedOut, TaskFailed };
    Kind kind = Kind::TimedOut;
    std::optional<T> value;   // set for Done
    std::string task_failure; // set for TaskFailed: what the work threw, as text
};

// Runs `work` on the blocking pool and waits at most `limit` for it. After shutdown the pool takes
// no work, so it runs here (and cannot time out).
template <class F>
auto run_blocking_until(Runtime& runtime, std::chrono::milliseconds limit, F&& work)
    -> DeadlineOutcome<std::invoke_result_t<F>>
{
    using T = std::invoke_result_t<F>;
    using Outcome = DeadlineOutcome<T>;
    auto task = std::make_shared<std::packaged_task<T()>>(std::forward<F>(work));
    auto future = task->get_future();
    if (runtime.stopped())
        (*task)();
    else
        runtime.spawn_blocking([task] { (*task)(); });
    // A future of a packaged task does not wait for the work when it is destroyed, so giving up
    // here leaves the work running with its own reference to the shared state.
    if (future.wait_for(limit) != std::future_status::ready)
        return Outcome{Outcome::Kind::TimedOut, std::nullopt, {}};
    try {
        return Outcome{Outcome::Kind::Done, std::optional<T>(future.get()), {}};
    } catch (const std::exception& error) {
        return Outcome{Outcome::Kind::TaskFailed, std::nullopt, error.what()};
    } catch (...) {
        return Outcome{Outcome::Kind::TaskFailed, std::nullopt, "the task ended abnormally"};
    }
}

} // namespace ostrel
