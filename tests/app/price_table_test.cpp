// The built-in price table and the pricing rules, as tables of cases.

#include <gtest/gtest.h>

#include "app/price_table.hpp"
#include "support/log_capture.hpp"

namespace ostrel {
namespace {

// Gives the tests the parsed built-in table by reference. The check is EXPECT_TRUE because the
// bare return in ASSERT_TRUE does not compile in a function that returns a value.
const PriceTable& built_in()
{
    const auto& table = load_price_table();
    EXPECT_TRUE(table.has_value()) << "the built-in llm-prices.json must parse";
    return *table;
}

struct ExpectedRow {
    const char* match;
    double input;
    double output;
    double cache_read;
    // Empty for a row with one price level. The row test compares presence first and then the
    // three values.
    std::optional<LongContextPrice> long_context;
};

// Compares row by row at the same index, so it pins the order as well as the prices. The order
// carries meaning: price_row_for takes the first row whose text is contained in the id, so
// "opus-4-1" must stand before "opus", or the dated ids would get 5 and 25 instead of 15 and 75. A
// row added to or moved in the JSON needs the same change here.
TEST(PriceTableTest, BuiltInRowsAreTheListPricesInOrder)
{
    // Input and output are dollars per million tokens, while cache_read is a fraction of the input
    // price. For "fable-5-1" a million cache reads cost 10 * 0.025 = 0.25 dollars.
    const ExpectedRow expected[] = {
        {"fable-5-1", 10, 50, 0.025, {}},  {"fable-5", 10, 50, 0.1, {}},   {"opus-5-5", 4, 20, 0.05, {}},
        {"opus-5", 5, 25, 0.1, {}},        {"opus-4-1", 15, 75, 0.1, {}},  {"opus-4-0", 15, 75, 0.1, {}},
        {"opus", 5, 25, 0.1, {}},          {"sonnet-5-5", 2, 10, 0.05, {}}, {"sonnet-5", 2, 10, 0.1, {}},
        {"sonnet-4", 3, 15, 0.1, {}},      {"haiku-5-5", 0.1, 0.5, 0.1, LongContextPrice{100000, 0.5, 2.5}},
        {"haiku-4-5", 1, 5, 0.1, {}},      {"haiku", 0.8, 4, 0.1, {}},
    };
    const auto& table = built_in();
    // Fatal, because the loop below indexes table.models up to the length of the expected list and
    // would read past the end of a shorter table.
    ASSERT_EQ(table.models.size(), std::size(expected));
    for (std::size_t index = 0; index < std::size(expected); ++index) {
        const auto& row = table.models[index];
        SCOPED_TRACE(expected[index].match);
        EXPECT_EQ(row.match, expected[index].match);
        // Exact comparison of doubles works here because a price is parsed from its decimal text,
        // with no arithmetic that could shift the last bits.
        EXPECT_EQ(row.input, expected[index].input);
        EXPECT_EQ(row.output, expected[index].output);
        EXPECT_EQ(row.cache_read, expected[index].cache_read);
        // Fatal on a mismatch, so that the expected value dereferenced inside the if is known to
        // exist.
        ASSERT_EQ(row.long_context.has_value(), expected[index].long_context.has_value());
        if (row.long_context) {
            EXPECT_EQ(row.long_context->above_prompt_tokens, expected[index].long_context->above_prompt_tokens);
            EXPECT_EQ(row.long_context->input, expected[index].long_context->input);
            EXPECT_EQ(row.long_context->output, expected[index].long_context->output);
        }
    }
    EXPECT_EQ(table.fallback.input, 3);
    EXPECT_EQ(table.fallback.output, 15);
    EXPECT_EQ(table.fallback.cache_read, 0.1);
    EXPECT_FALSE(table.fallback.long_context);
    EXPECT_EQ(table.cache_write_multiplier, 1.25);
}

// Looks up whole model ids, where the row's text may stand anywhere in the id. "claude-haiku-4-5"
// contains both "haiku-4-5" and "haiku" and gets 1 and 5 because the longer text comes first in
// the table. The empty id contains none of the texts and ends at the fallback.
TEST(PriceTableTest, TheFirstContainedMatchWinsCaseSensitively)
{
    struct Case {
        const char* model_id;
        double input;
        double output;
    };
    const Case cases[] = {
        {"claude-opus-4-1-20250805", 15, 75},  // the dated id finds its own row, not "opus"
        {"claude-sonnet-5-5", 2, 10},          // not "sonnet-5"
        {"claude-sonnet-4-20250514", 3, 15},   // "sonnet-4" followed by other digits
        {"claude-3-haiku-20240307", 0.8, 4},   // only the short haiku text
        {"claude-haiku-4-5", 1, 5},
        {"fable-5-1-preview", 10, 50},
        {"claude-opus-9", 5, 25},              // a newer opus falls to the family row
        {"gpt-4o", 3, 15},                     // no row: the fallback
        {"claude-OPUS-4-1", 3, 15},            // another letter case matches nothing
        {"", 3, 15},
    };
    const auto& table = built_in();
    for (const auto& each : cases) {
        SCOPED_TRACE(each.model_id);
        const auto& row = price_row_for(table, each.model_id);
        EXPECT_EQ(row.input, each.input);
        EXPECT_EQ(row.output, each.output);
    }
}

TEST(PriceTableTest, RequestCostsFollowTheRow)
{
    struct Case {
        const char* name;
        const char* model_id;
        // The cases fill this by position: input, output, cache reads, cache writes. Swapping the
        // last two fields would compile and silently exchange their prices.
        TokenUsage usage;
        double dollars;
    };
    // The long-context limit is compared with input plus both cache counts; output does not count.
    // 50,000 + 40,000 + 10,001 = 100,001 is above 100,000, so the input price becomes 0.5 for all
    // the tokens, not just for the excess: 25,000 + 2,000 + 6,250.625 = 33,250.625, divided by a
    // million is 0.033250625 dollars. At exactly 100,000 the row's own prices stay, giving 0.51
    // dollars with a million output tokens.
    const Case cases[] = {
        {"a million input tokens on sonnet-4", "sonnet-4", {1'000'000, 0, 0, 0}, 3.0},
        {"a million output tokens on sonnet-4", "sonnet-4", {0, 1'000'000, 0, 0}, 15.0},
        {"a million cache writes cost 1.25 times the input", "sonnet-4", {0, 0, 0, 1'000'000}, 3.75},
        {"a million cache reads cost a tenth of the input", "sonnet-4", {0, 0, 1'000'000, 0}, 0.3},
        {"nothing used costs nothing", "sonnet-4", {}, 0.0},
        {"haiku-5-5 at exactly 100000 prompt tokens keeps its own prices", "haiku-5-5", {100'000, 1'000'000, 0, 0},
         (100'000 * 0.1 + 1'000'000 * 0.5) / 1e6},
        {"haiku-5-5 above 100000 prompt tokens takes the long-context prices", "haiku-5-5", {100'001, 1'000'000, 0, 0},
         (100'001 * 0.5 + 1'000'000 * 2.5) / 1e6},
        {"cache tokens count towards the prompt and follow the raised input price", "haiku-5-5",
         {50'000, 0, 40'000, 10'001}, (50'000 * 0.5 + 40'000 * 0.5 * 0.1 + 10'001 * 0.5 * 1.25) / 1e6},
        {"the fallback prices an unknown model", "mystery-model", {1'000'000, 1'000'000, 0, 0}, 18.0},
    };
    const auto& table = built_in();
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        // A tolerance is needed here, unlike in the row test, because the cost is a sum of
        // products and the order of the operations can change the last bits.
        EXPECT_NEAR(request_cost(table, each.model_id, each.usage), each.dollars, 1e-12);
    }
}

// A row without "match" is a catch-all, so its place matters: "x-model" stops at the first row,
// while "anything" passes it and gets 7, not the fallback's 3. The text also carries an unknown
// key, which must not make the parse fail.
TEST(PriceTableTest, ARowWithoutMatchAppliesToEveryIdThatReachesIt)
{
    auto table = parse_price_table(R"({"models": [{"match": "x", "input": 1, "output": 1, "cacheRead": 0},
                                                   {"input": 7, "output": 8, "cacheRead": 0.1}],
                                       "fallback": {"input": 3, "output": 15, "cacheRead": 0.1},
                                       "cacheWriteMultiplier": 1.25, "unknownKey": [1, 2]})");
    ASSERT_TRUE(table) << table.error().message();
    EXPECT_EQ(price_row_for(*table, "x-model").input, 1);
    EXPECT_EQ(price_row_for(*table, "anything").input, 7);
}

TEST(PriceTableTest, InvalidFilesAreRefusedWhole)
{
    // Holds both the fallback and the multiplier, so a case that appends it is complete except for
    // the one defect it names. The two cases about a missing part spell out their text instead.
    const std::string fallback = R"("fallback": {"input": 3, "output": 15, "cacheRead": 0.1}, "cacheWriteMultiplier": 1.25)";
    // Inserts its argument as raw JSON text, which lets the cases pass a fraction, a negative
    // number or a quoted string where a whole number belongs.
    auto with_long_context = [&](const std::string& above) {
        return R"({"models": [{"match": "h", "input": 1, "output": 1, "cacheRead": 0.1, "longContext": {"abovePromptTokens": )" +
               above + R"(, "input": 2, "output": 3}}], )" + fallback + "}";
    };
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"abovePromptTokens with a fraction", with_long_context("100.5")},
        {"abovePromptTokens negative", with_long_context("-1")},
        {"abovePromptTokens as text", with_long_context(R"("100000")")},
        {"a row without input", R"({"models": [{"match": "a", "output": 1, "cacheRead": 0}], )" + fallback + "}"},
        {"a price as text", R"({"models": [{"match": "a", "input": "1", "output": 1, "cacheRead": 0}], )" + fallback + "}"},
        {"no fallback", R"({"models": [], "cacheWriteMultiplier": 1.25})"},
        {"no cacheWriteMultiplier", R"({"models": [], "fallback": {"input": 3, "output": 15, "cacheRead": 0.1}})"},
        {"a key given twice", R"({"models": [], "models": [], )" + fallback + "}"},
        {"models not a list", R"({"models": {}, )" + fallback + "}"},
        {"not JSON", "{"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_FALSE(parse_price_table(each.text));
    }
    // The control for the first three cases: the same template with a whole number parses, so
    // their refusals come from the value and not from a mistake in the template.
    EXPECT_TRUE(parse_price_table(with_long_context("100000")));
}

} // namespace
} // namespace ostrel
