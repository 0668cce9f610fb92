// The cost summaries through the dispatcher, as the page would call them, on a real database
// file whose rows carry chosen creation times.

#include <gtest/gtest.h>

#include "commands/costs.hpp"
#include "costs/cost_summary.hpp"
#include "database/database.hpp"
#include "database/vector_extension.hpp"
#include "secrets/dispatch_harness.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::costs {
namespace {

using nlohmann::json;

// Each test starts with its own fresh database. Rows are inserted directly with SQL and not
// through the cost writer, because the tests need to choose the creation time.
class CostSummaries : public ::testing::Test {
protected:
    CostSummaries()
    {
        (void)register_vector_extension();
        auto opened = open_database(home / "ostrel.db");
        EXPECT_TRUE(opened) << opened.error().message();
        db = *opened;
        // The commands find the database among the app's services, so sharing this pointer makes
        // them read the same file that add_row fills.
        harness.app.services().manage(db);
        harness.bind(bind_cost_commands);
    }

    // A row created `age` ago ("-3 days"), with the columns the summaries read.
    void add_row(const std::string& document_id, const std::string& model, double dollars, const char* tier,
                 double cache_hit, double compression, const std::string& age)
    {
        auto connection = db->lock();
        auto statement = connection->prepare(
            "INSERT INTO request_cost_log (document_id, provider, model, estimated_cost_usd, cache_hit_ratio, "
            "compression_ratio, routed_tier, created_at) VALUES (?1, 'cloud', ?2, ?3, ?4, ?5, ?6, datetime('now', ?7))");
        // A failed assertion here leaves only add_row. The calling test goes on without the row.
        ASSERT_TRUE(statement);
        // A null tier has to become an empty optional, which is stored as NULL, because a string
        // cannot be built from a null pointer.
        std::optional<std::string> routed_tier;
        if (tier)
            routed_tier = tier;
        // Values are bound by position. The tier is ?6, after both ratios, although it comes
        // before them in this method's parameters.
        ASSERT_TRUE(statement->bind_all(document_id, model, dollars, cache_hit, compression, routed_tier, age));
        ASSERT_TRUE(statement->execute());
    }

    // Destruction runs in reverse order: the harness goes first, then the database pointer, then
    // the folder with the file. Keep this order when adding members.
    testing::TempDir home;
    std::shared_ptr<Database> db;
    testing::DispatchHarness harness;
};

TEST_F(CostSummaries, AnEmptyLogGivesZerosEmptyListsAndThirtyDays)
{
    // Averages over no rows must come out as 0.0, not as null or a division by zero.
    EXPECT_EQ(harness.answer("get_cost_summary"),
              json::parse(R"({"total_cost_usd": 0.0, "total_queries": 0, "avg_cost_per_query": 0.0,
                              "avg_cache_hit_ratio": 0.0, "avg_compression_ratio": 0.0, "by_model": [],
                              "by_tier": [], "period_days": 30})"));
    // An explicit null for `days` means the same as leaving it out.
    EXPECT_EQ(harness.answer("get_cost_summary", {{"days", nullptr}})["period_days"], 30);
    // A document without rows gets an empty model name but a null time, so a caller has to test
    // the two differently.
    EXPECT_EQ(harness.answer("get_document_cost", {{"documentId", "doc-1"}}),
              json::parse(R"({"total_cost_usd": 0.0, "total_queries": 0, "most_used_model": "",
                              "last_query_at": null})"));
}

TEST_F(CostSummaries, SumsThePeriodByModelAndByTierHighestCostFirst)
{
    // The three rows inside the period give round results: cost 0.5 + 0.5 + 2 = 3, cache hits 0.75
    // / 3 = 0.25 and compression 6 / 3 = 2. These values are exact in binary, so the JSON can be
    // compared for equality.
    add_row("doc-1", "haiku", 0.5, "haiku", 0.25, 1.0, "-1 days");
    add_row("doc-1", "haiku", 0.5, "haiku", 0.5, 3.0, "-2 days");
    add_row("doc-2", "sonnet", 2.0, nullptr, 0.0, 2.0, "-3 days");
    // At 10 dollars this row would head both lists, so a wrong period shows at once. The call with
    // 60 days brings it in.
    add_row("doc-2", "opus", 10.0, "opus", 0.0, 1.0, "-45 days"); // outside the default 30 days

    EXPECT_EQ(harness.answer("get_cost_summary"),
              json::parse(R"({"total_cost_usd": 3.0, "total_queries": 3, "avg_cost_per_query": 1.0,
                              "avg_cache_hit_ratio": 0.25, "avg_compression_ratio": 2.0,
                              "by_model": [{"model": "sonnet", "queries": 1, "total_cost_usd": 2.0, "avg_cost_usd": 2.0},
                                           {"model": "haiku", "queries": 2, "total_cost_usd": 1.0, "avg_cost_usd": 0.5}],
                              "by_tier": [{"tier": "unrouted", "queries": 1, "total_cost_usd": 2.0},
                                          {"tier": "haiku", "queries": 2, "total_cost_usd": 1.0}],
                              "period_days": 30})"));

    auto longer = harness.answer("get_cost_summary", {{"days", 60}});
    EXPECT_EQ(longer["total_queries"], 4);
    EXPECT_EQ(longer["by_model"][0]["model"], "opus");
    EXPECT_EQ(longer["period_days"], 60);

    auto document = harness.answer("get_document_cost", {{"documentId", "doc-1"}});
    EXPECT_EQ(document["total_cost_usd"], 1.0);
    EXPECT_EQ(document["total_queries"], 2);
    EXPECT_EQ(document["most_used_model"], "haiku");
    // The lock is taken after the last command and held to the end of the test. A command added
    // below would have to wait for it.
    auto connection = db->lock();
    // The stored times depend on the clock, so the expected text is read back from the table.
    auto latest = connection->prepare("SELECT MAX(created_at) FROM request_cost_log WHERE document_id = 'doc-1'");
    ASSERT_TRUE(latest && latest->step().value_or(false));
    EXPECT_EQ(document["last_query_at"], latest->converted_text(0));
}

TEST_F(CostSummaries, NullColumnsCountAsRowsButStayOutOfSumsAndAverages)
{
    add_row("doc-1", "haiku", 0.5, "haiku", 0.5, 3.0, "-1 days");
    {
        auto connection = db->lock();
        // Cost, both ratios, the tier and the creation time are left out. The row still counts
        // within the period.
        ASSERT_TRUE(connection->execute_batch(
            "INSERT INTO request_cost_log (document_id, provider, model) VALUES ('doc-1', 'local', 'tiny')"));
    }
    auto summary = harness.answer("get_cost_summary");
    EXPECT_EQ(summary["total_queries"], 2);
    EXPECT_EQ(summary["total_cost_usd"], 0.5);
    // The average cost divides by all rows, 0.5 / 2, so the row without a cost lowers it. The two
    // ratio averages divide only by the rows that have a value, 0.5 / 1 and 3 / 1.
    EXPECT_EQ(summary["avg_cost_per_query"], 0.25);
    EXPECT_EQ(summary["avg_cache_hit_ratio"], 0.5) << "the row without a ratio is not averaged as 0";
    EXPECT_EQ(summary["avg_compression_ratio"], 3.0);
    EXPECT_EQ(summary["by_model"][1], json::parse(R"({"model": "tiny", "queries": 1, "total_cost_usd": 0.0, "avg_cost_usd": 0.0})"));
    EXPECT_EQ(summary["by_tier"][1], json::parse(R"({"tier": "unrouted", "queries": 1, "total_cost_usd": 0.0})"));
}

TEST_F(CostSummaries, AnswersKeepTheirKeyOrder)
{
    add_row("doc-1", "haiku", 0.5, "haiku", 0.2, 1.0, "-1 days");
    // The functions are called directly and the text is compared, because equality between parsed
    // JSON objects would not reveal the order of their keys.
    auto summary = get_cost_summary(*db, std::nullopt);
    ASSERT_TRUE(summary);
    EXPECT_EQ(to_json(*summary).dump(),
              R"({"total_cost_usd":0.5,"total_queries":1,"avg_cost_per_query":0.5,"avg_cache_hit_ratio":0.2,)"
              R"("avg_compression_ratio":1.0,"by_model":[{"model":"haiku","queries":1,"total_cost_usd":0.5,)"
              R"("avg_cost_usd":0.5}],"by_tier":[{"tier":"haiku","queries":1,"total_cost_usd":0.5}],"period_days":30})");
    auto document = get_document_cost(*db, "doc-1");
    ASSERT_TRUE(document);
    // The answer needs a name of its own, since items() only refers to the object and a temporary
    // could be gone before the loop reads it.
    const auto answer = to_json(*document);
    auto keys = std::vector<std::string>();
    // Only the keys are compared, because the time of the last query changes from run to run.
    for (const auto& member : answer.items())
        keys.push_back(member.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"total_cost_usd", "total_queries", "most_used_model", "last_query_at"}));
}

TEST_F(CostSummaries, RefusesBadArgumentsAndReportsDatabaseErrors)
{
    // The negative number is refused while the arguments are read. `days` may be left out, but
    // `documentId` below may not.
    EXPECT_EQ(harness.refusal("get_cost_summary", {{"days", -1}}),
              "invalid args `days` for command `get_cost_summary`: invalid value: integer `-1`, expected u32");
    EXPECT_EQ(harness.refusal("get_document_cost"),
              "invalid args `documentId` for command `get_document_cost`: command get_document_cost missing "
              "required key documentId");
    {
        // The lock must be released at the end of this block, before the commands below use the
        // connection.
        auto connection = db->lock();
        ASSERT_TRUE(connection->execute_batch("DROP TABLE request_cost_log"));
    }
    EXPECT_EQ(harness.refusal("get_cost_summary"), "no such table: request_cost_log");
    EXPECT_EQ(harness.refusal("get_document_cost", {{"documentId", "doc-1"}}), "no such table: request_cost_log");
}

} // namespace
} // namespace ostrel::costs
