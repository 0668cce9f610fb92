// The pools start their threads as work arrives, never more than their limit, run every task
// (those posted while joining included), and the runtime built on them still runs tasks, blocking
// work and timers.

#include <atomic>
#include <future>
#include <latch>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/runtime.hpp"
#include "runtime/work_pool.hpp"

namespace ostrel {
namespace {

TEST(WorkPoolTest, StartsThreadsAsWorkArrivesUpToItsLimit)
{
    WorkPool pool(3);
    EXPECT_EQ(pool.started_threads(), 0u) << "a pool without work has no thread";

    std::promise<void> first;
    pool.post([&] { first.set_value(); });
    first.get_future().wait();
    EXPECT_EQ(pool.started_threads(), 1u);

    // Three tasks that each wait for the other two can only end if three threads run at once; the
    // tasks queued behind them start no fourth thread.
    std::latch together(3);
    std::atomic<int> ran{0};
    for (int i = 0; i < 3; ++i)
        pool.post([&] {
            together.arrive_and_wait();
            ++ran;
        });
    for (int i = 0; i < 5; ++i)
        pool.post([&] { ++ran; });
    pool.join();
    EXPECT_EQ(ran.load(), 8);
    EXPECT_EQ(pool.started_threads(), 3u);
}

TEST(WorkPoolTest, JoinRunsWhatTasksPostWhileItWaits)
{
    WorkPool pool(2);
    std::atomic<int> ran{0};
    std::promise<void> release;
    auto released = release.get_future().share();
    pool.post([&, released] {
        released.wait();
        // Posted after join has begun: the thread still running takes it.
        pool.post([&] {
            ++ran;
            pool.post([&] { ++ran; });
        });
    });
    std::thread joiner([&] { pool.join(); });
    release.set_value();
    joiner.join();
    EXPECT_EQ(ran.load(), 2);
}

TEST(WorkPoolTest, RuntimeRunsTasksBlockingWorkAndTimersThenDropsLateWork)
{
    Runtime runtime(2, 2);
    std::promise<int> answer;
    runtime.spawn([&] { answer.set_value(runtime.run_blocking([] { return 42; })); });
    EXPECT_EQ(answer.get_future().get(), 42);

    std::promise<void> fired;
    runtime.after(std::chrono::milliseconds(1), [&] { fired.set_value(); });
    fired.get_future().wait();

    runtime.shutdown();
    std::atomic<bool> late{false};
    runtime.spawn([&] { late = true; });
    runtime.spawn_blocking([&] { late = true; });
    EXPECT_EQ(runtime.run_blocking([] { return 7; }), 7) << "after shutdown blocking work runs on the caller";
    EXPECT_FALSE(late.load());
}

} // namespace
} // namespace ostrel
