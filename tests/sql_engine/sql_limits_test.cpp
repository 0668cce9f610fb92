// The limits of a recipe query and its separate connection: a recursive query that never ends
// stops at the time limit while writes through the app's own connection go on meanwhile, and a
// query that would give too many rows stops at the row limit. Both answers name their limit.

#include <chrono>
#include <future>
#include <thread>

#include "sql_command_fixture.hpp"

namespace ostrel::testing {
namespace {

using namespace std::chrono_literals;

// Counts up for ever and never gives a row.
constexpr const char* k_endless =
    "with recursive r(n) as (select 1 union all select n + 1 from r) select n from r where n = 0";

TEST_F(SqlCommandTest, EndlessQueryStopsAtTheTimeLimitWhileTheAppWrites)
{
    start(SqlRunLimits{.max_rows = 10'000, .max_duration = 1500ms});
    add_recipe("endless", k_endless, OutputType::Json);

    auto started = std::chrono::steady_clock::now();
    auto query = std::async(std::launch::async, [&] { return run("endless"); });
    // Give the query time to be well under way, then write through the app's connection: the
    // writes must not wait for the query.
    std::this_thread::sleep_for(300ms);
    for (int write = 0; write < 5; ++write)
        write_tag_through_app();
    EXPECT_EQ(query.wait_for(0ms), std::future_status::timeout) << "the writes waited for the query to end";
    EXPECT_EQ(tag_count(), 2 + 5);

    Answer answer = query.get();
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.refusal(), "Database error: the query ran longer than 1500 ms, the limit of a recipe query");
    EXPECT_GE(std::chrono::steady_clock::now() - started, 1500ms) << "the query stopped before its limit";
    write_tag_through_app();
    EXPECT_EQ(tag_count(), 2 + 6);
}

TEST_F(SqlCommandTest, RowLimitStopsALargeAnswer)
{
    start(SqlRunLimits{.max_rows = 3, .max_duration = 5000ms});
    add_recipe("three", "select id from chunks order by id", OutputType::List);
    add_recipe("four", "with recursive r(n) as (select 1 union all select n + 1 from r limit 4) select n from r",
               OutputType::List);
    add_recipe("many", "with recursive r(n) as (select 1 union all select n + 1 from r) select n from r",
               OutputType::Text);

    Answer three = run("three");
    EXPECT_TRUE(three.ok) << three.refusal();
    EXPECT_EQ(three.value, nlohmann::json({{"items", {"1", "2", "3"}}, {"type", "list"}}));
    EXPECT_EQ(run("four").refusal(), "Database error: the query gives more than 3 rows, the limit of a recipe query");
    EXPECT_EQ(run("many").refusal(), "Database error: the query gives more than 3 rows, the limit of a recipe query");
    write_tag_through_app();
    EXPECT_EQ(tag_count(), 3);
}

} // namespace
} // namespace ostrel::testing
