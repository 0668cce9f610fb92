// The cost log: the row a finished turn leaves, priced from its usage, and the writer on a real
// database file (opened and migrated as start-up does).

#include <gtest/gtest.h>

#include "costs/cost_log.hpp"
#include "database/database.hpp"
#include "database/vector_extension.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::costs {
namespace {

using providers::ProviderType;
using providers::Usage;

// "sonnet" comes before the longer "sonnet-5-long": an id holding both takes the earlier row.
PriceTable test_prices()
{
    // Prices are dollars per million tokens, while `cacheRead` and `cacheWriteMultiplier` are
    // factors on the input price. The limit of 1000 prompt tokens is low so that the cases can
    // step over it by one token.
    auto table = parse_price_table(R"({"models": [
        {"match": "sonnet", "input": 3, "output": 15, "cacheRead": 0.1},
        {"match": "sonnet-5-long", "input": 100, "output": 100, "cacheRead": 0.1},
        {"match": "haiku", "input": 1, "output": 5, "cacheRead": 0.1,
         "longContext": {"abovePromptTokens": 1000, "input": 2, "output": 10}}],
        "fallback": {"input": 7, "output": 9, "cacheRead": 0.5}, "cacheWriteMultiplier": 1.25})");
    EXPECT_TRUE(table) << table.error().message();
    return *table;
}

// The zones, the message total and the routed tier keep their defaults, so a test sets only the
// fields it is about.
RequestCost cloud_turn(std::string model, Usage usage)
{
    RequestCost cost;
    cost.document_id = "doc-1";
    cost.provider = ProviderType::Cloud;
    cost.model = std::move(model);
    cost.usage = usage;
    cost.routing_reason = "user model override";
    cost.user_model_override = true;
    return cost;
}

TEST(CostLogRow, PricesTheAnswerByTheFirstMatchingRowOrTheFallback)
{
    struct Case {
        const char* name;
        std::string model;
        Usage usage;
        double dollars;
    };
    // Usage lists input, output, cache writes and cache reads. The first case costs 3 + 15 = 18
    // dollars, where the longer row would give 200, and the fallback costs 7 + 9 = 16. The limit
    // counts all prompt tokens: 600 + 200 + 200 = 1000 stays on the normal prices and 601 + 200 +
    // 200 = 1001 does not. Past it the cache prices rise too, because they follow the input price.
    const Case cases[] = {
        {"the earlier row wins over a longer later match", "sonnet-5-long-2026", {1'000'000, 1'000'000, {}, {}}, 18.0},
        {"no row matches: the fallback", "mystery", {1'000'000, 1'000'000, {}, {}}, 16.0},
        {"prompt tokens exactly at the long-context limit keep the row's prices", "haiku-9", {600, 1'000'000, 200, 200},
         (600 * 1.0 + 1'000'000 * 5.0 + 200 * 1.0 * 0.1 + 200 * 1.0 * 1.25) / 1e6},
        {"one prompt token more switches input and output prices", "haiku-9", {601, 1'000'000, 200, 200},
         (601 * 2.0 + 1'000'000 * 10.0 + 200 * 2.0 * 0.1 + 200 * 2.0 * 1.25) / 1e6},
    };
    const std::optional<PriceTable> prices = test_prices();
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        auto row = cost_log_row(cloud_turn(each.model, each.usage), prices);
        ASSERT_TRUE(row);
        // The tolerance allows for rounding, since the terms may be added or divided in another
        // order than in the expected value.
        EXPECT_NEAR(row->estimated_cost_usd, each.dollars, 1e-12);
        EXPECT_EQ(row->provider, "cloud");
    }
}

TEST(CostLogRow, RatiosZonesAndTheCasesThatCostNothing)
{
    const std::optional<PriceTable> prices = test_prices();

    // The prompt is 1000 + 300 + 100 = 1400 tokens, and the 100 cache reads over that total give
    // the hit ratio.
    auto cost = cloud_turn("sonnet-5", {1000, 50, 300, 100});
    // This is the largest 32-bit unsigned value. Adding the 10 preference tokens in 32 bits would
    // wrap to 9, so the sum has to be made in a wider type.
    cost.zones.zone_a_tokens = 4'294'967'295U;
    cost.zones.preferences_tokens = 10;
    cost.zones.zone_d_tokens = 4;
    // 900 tokens before and 300 after give the ratio 3, before divided by after.
    cost.zones.history_tokens_before = 900;
    cost.zones.history_tokens_after = 300;
    cost.messages_total = 7;
    auto row = cost_log_row(cost, prices);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->cached_tokens, 100) << "the cache reads, not the cache writes";
    EXPECT_DOUBLE_EQ(row->cache_hit_ratio, 100.0 / 1400.0);
    EXPECT_FLOAT_EQ(row->compression_ratio, 3.0F);
    EXPECT_EQ(row->zone_a_tokens, 4'294'967'305LL) << "zone A and the preferences, without wrapping";
    EXPECT_EQ(row->zone_d_tokens, 4);
    EXPECT_EQ(row->messages_total, 7);

    auto uncompressed = cloud_turn("sonnet-5", {1000, 50, {}, {}});
    // The count after compression stays 0, so a plain division would be 500 / 0. The ratio has to
    // be 1 instead.
    uncompressed.zones.history_tokens_before = 500;
    row = cost_log_row(uncompressed, prices);
    EXPECT_FLOAT_EQ(row->compression_ratio, 1.0F) << "nothing after compression counts as no compression";
    EXPECT_EQ(row->cached_tokens, 0);
    EXPECT_EQ(row->cache_hit_ratio, 0.0);

    auto local = cloud_turn("sonnet-5", {1000, 50, {}, {}});
    // The model name still matches the `sonnet` row and would cost 0.00375 dollars from the cloud,
    // so the provider must be looked at before the price table.
    local.provider = ProviderType::Local;
    row = cost_log_row(local, prices);
    EXPECT_EQ(row->provider, "local");
    EXPECT_EQ(row->estimated_cost_usd, 0.0) << "a local answer is free, whatever its model is called";

    // Without a price table there is still a row, and only its cost is 0. A turn without usage,
    // below, gives no row at all.
    row = cost_log_row(cloud_turn("sonnet-5", {1000, 50, {}, {}}), std::nullopt);
    EXPECT_EQ(row->estimated_cost_usd, 0.0) << "an unavailable price table prices at 0";

    auto no_usage = cloud_turn("sonnet-5", {});
    // The braces passed to cloud_turn make a usage that is present but empty. Only reset() makes
    // it absent, which is the case tested here.
    no_usage.usage.reset();
    EXPECT_FALSE(cost_log_row(no_usage, prices));
}

class CostLogWriter : public ::testing::Test {
protected:
    CostLogWriter()
    {
        (void)register_vector_extension();
        auto opened = open_database(home / "ostrel.db");
        EXPECT_TRUE(opened) << opened.error().message();
        db = *opened;
    }

    // Each value is returned as text, with SQL NULL as the word `NULL` so that it can be told from
    // an empty string. The connection stays locked until the return, so the caller must not hold
    // the lock itself.
    std::vector<std::vector<std::string>> rows(const std::string& sql)
    {
        auto connection = db->lock();
        auto statement = connection->prepare(sql);
        EXPECT_TRUE(statement) << sql;
        std::vector<std::vector<std::string>> out;
        // A failing step ends the loop just as the last row does, so an error partway shows up
        // only as missing rows.
        while (statement && statement->step().value_or(false)) {
            std::vector<std::string> row;
            for (int column = 0; column < statement->column_count(); ++column)
                row.push_back(statement->is_null(column) ? "NULL" : statement->converted_text(column));
            out.push_back(std::move(row));
        }
        return out;
    }

    // Members are destroyed in reverse order, so the database is let go before the folder that
    // holds its file. Keep `home` declared first.
    testing::TempDir home;
    std::shared_ptr<Database> db;
};

TEST_F(CostLogWriter, WritesOneRowWithEveryColumnAndItsLogLine)
{
    testing::LogCapture log;
    RequestCost routed;
    routed.document_id = "doc-1";
    routed.provider = ProviderType::Cloud;
    routed.model = "claude-sonnet-4-5";
    // 250 of 1000 + 40 + 250 = 1290 prompt tokens were read from the cache, which gives 0.1938 in
    // the row and 19% in the log line.
    routed.usage = Usage{1000, 200, 40, 250};
    routed.zones.zone_a_tokens = 100;
    routed.zones.preferences_tokens = 20;
    routed.zones.zone_b_tokens = 30;
    routed.zones.zone_c_tokens = 40;
    routed.zones.zone_d_tokens = 50;
    routed.zones.history_tokens_before = 400;
    routed.zones.history_tokens_after = 200;
    routed.messages_total = 9;
    routed.routed_tier = "sonnet";
    routed.routing_reason = "long document";
    log_request_cost(db.get(), routed);

    // With no routed tier set, the column is NULL and the log line shows `-`. Zones left at their
    // defaults give zeros and a compression ratio of 1.
    RequestCost unrouted;
    unrouted.document_id = "doc-2";
    unrouted.provider = ProviderType::Local;
    unrouted.model = "tiny";
    unrouted.usage = Usage{10, 5, {}, {}};
    unrouted.routing_reason = "user model override";
    unrouted.user_model_override = true;
    log_request_cost(db.get(), unrouted);

    // The built-in table prices sonnet-4 at 3 and 15 dollars per million, cache reads at 0.1 of
    // the input price and cache writes at 1.25 of it.
    const double dollars = (1000 * 3.0 + 200 * 15.0 + 250 * 0.3 + 40 * 3.75) / 1e6;
    // Fixed decimals let floating-point values be compared as text. The creation time changes with
    // each run, so only its presence is read.
    auto stored = rows("SELECT document_id, provider, model, input_tokens, output_tokens, cached_tokens, "
                       "printf('%.9f', estimated_cost_usd), compression_ratio, printf('%.4f', cache_hit_ratio), "
                       "zone_a_tokens, zone_b_tokens, zone_c_tokens, zone_d_tokens, messages_total, routed_tier, "
                       "routing_reason, user_model_override, created_at IS NOT NULL FROM request_cost_log ORDER BY id");
    // The expected cost is formatted with the same nine decimals as in the query. The sum is 0.003
    // + 0.003 + 0.000075 + 0.00015 = 0.006225.
    char cost_text[32];
    std::snprintf(cost_text, sizeof cost_text, "%.9f", dollars);
    // Zone A is stored together with the preferences, 100 + 20 = 120, and the compression ratio is
    // 400 / 200.
    const std::vector<std::vector<std::string>> expected = {
        {"doc-1", "cloud", "claude-sonnet-4-5", "1000", "200", "250", cost_text, "2.0", "0.1938", "120", "30", "40", "50",
         "9", "sonnet", "long document", "0", "1"},
        {"doc-2", "local", "tiny", "10", "5", "0", "0.000000000", "1.0", "0.0000", "0", "0", "0", "0", "0", "NULL",
         "user model override", "1", "1"},
    };
    EXPECT_EQ(stored, expected);

    EXPECT_TRUE(log.contains("ostrel_lib::services::chat::cost: [CostLog] provider=cloud model=claude-sonnet-4-5 "
                             "in=1000tok out=200tok cached=250tok cost=$0.006225 compression=2.0x cache_hit=19% "
                             "tier=sonnet reason='long document'"));
    EXPECT_TRUE(log.contains("[CostLog] provider=local model=tiny in=10tok out=5tok cached=0tok cost=$0.000000 "
                             "compression=1.0x cache_hit=0% tier=- reason='user model override'"));
}

TEST_F(CostLogWriter, SkipsOrOnlyLogsWhatItCannotWrite)
{
    testing::LogCapture log;
    RequestCost cost;
    cost.document_id = "doc-1";
    cost.model = "tiny";
    log_request_cost(db.get(), cost); // no usage
    log_request_cost(nullptr, cost);  // no database: nothing at all
    EXPECT_TRUE(rows("SELECT id FROM request_cost_log").empty());

    {
        // The block gives the lock back before log_request_cost needs the connection.
        auto connection = db->lock();
        ASSERT_TRUE(connection->execute_batch("DROP TABLE request_cost_log"));
    }
    // Without usage the call would stop before the insert, so it is filled in to reach the missing
    // table.
    cost.usage = Usage{1, 1, {}, {}};
    log_request_cost(db.get(), cost); // returns; the caller goes on
    EXPECT_TRUE(log.contains("[CostLog] Failed to insert cost log: no such table: request_cost_log"));
}

} // namespace
} // namespace ostrel::costs
