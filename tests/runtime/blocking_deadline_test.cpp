// Blocking work waited for with a deadline: the value when it comes in time, the work's failure
// as text, and on a time-out an answer without waiting for the work, which still runs to its end.

#include <chrono>
#include <future>
#include <stdexcept>

#include <gtest/gtest.h>

#include "runtime/blocking_deadline.hpp"

namespace ostrel {
namespace {

using namespace std::chrono_literals;

TEST(BlockingDeadlineTest, ValueFailureAndTimeOut)
{
    Runtime runtime(1, 2);
    auto done = run_blocking_until(runtime, 10s, [] { return 42; });
    ASSERT_EQ(done.kind, DeadlineOutcome<int>::Kind::Done);
    EXPECT_EQ(done.value, 42);

    auto failed = run_blocking_until(runtime, 10s, []() -> int { throw std::runtime_error("broken work"); });
    EXPECT_EQ(failed.kind, DeadlineOutcome<int>::Kind::TaskFailed);
    EXPECT_EQ(failed.task_failure, "broken work");

    // The work waits for a release that only comes after the answer: an answer that waited for
    // the work would come only after ten seconds, with its value.
    auto release = std::make_shared<std::promise<void>>();
    auto finished = std::make_shared<std::promise<int>>();
    auto late = run_blocking_until(runtime, 20ms, [release, finished] {
        release->get_future().wait_for(10s);
        finished->set_value(7);
        return 7;
    });
    EXPECT_EQ(late.kind, DeadlineOutcome<int>::Kind::TimedOut);
    EXPECT_FALSE(late.value);
    release->set_value();
    auto ended = finished->get_future();
    ASSERT_EQ(ended.wait_for(10s), std::future_status::ready) << "the work runs on to its end";
    EXPECT_EQ(ended.get(), 7);
}

} // namespace
} // namespace ostrel
