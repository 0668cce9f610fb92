// The recipe-level steps of batch runs: the section target and the merge budget as tables, the
// missing-clauses mark, and the choice of merge against the loopback fake of the cloud proxy.

#include "ostrels/batch/batch_steps.hpp"

#include <gtest/gtest.h>

#include "providers/provider_factory.hpp"
#include "support/model_call_app.hpp"

namespace ostrel::batch {
namespace {

using providers::ProviderType;
using testing::cloud_answer;
using testing::kCloudRoute;

// A recipe with just the fields the budgets depend on here. An empty max_tokens makes the code
// under test fall back to its own reserve for the answer.
Ostrel recipe_with(std::optional<std::uint32_t> max_tokens, ExecutionMode mode = ExecutionMode::Fast)
{
    Ostrel recipe;
    recipe.id = "r";
    recipe.params.max_tokens = max_tokens;
    recipe.params.mode = mode;
    return recipe;
}

TEST(BatchSteps, SectionTargetsOfTheOrdinaryRoad)
{
    // An empty target means that the run is refused.
    struct Case {
        const char* name;
        ProviderType provider;
        std::optional<std::uint32_t> max_tokens;
        ExecutionMode mode;
        std::optional<std::uint32_t> window;
        std::uint32_t overhead;
        std::uint32_t ratio;
        std::optional<std::uint32_t> target;
    };
    // The local rows follow one sum: the window less the answer reserve, times 1000 over the
    // ratio, less the overhead. With 8192 and no max_tokens the reserve is 2048, so 6144 * 1000 /
    // 1700 gives 3614, and an overhead of 1500 leaves 2114. An overhead of 1600 would leave 2014,
    // which is refused as too small. With max_tokens 6000 the sum is 8192 - 6000 = 2192.
    const Case cases[] = {
        {"cloud fast", ProviderType::Cloud, std::nullopt, ExecutionMode::Fast, std::nullopt, 0, 1000, 24000},
        {"cloud quality", ProviderType::Cloud, 6000, ExecutionMode::Quality, std::nullopt, 0, 1000, 12000},
        {"local max_tokens 6000", ProviderType::Local, 6000, ExecutionMode::Fast, 8192, 0, 1000, 2192},
        {"local ratio 1700 overhead 1500", ProviderType::Local, std::nullopt, ExecutionMode::Fast, 8192, 1500, 1700, 2114},
        {"local overhead 1600 refused", ProviderType::Local, std::nullopt, ExecutionMode::Fast, 8192, 1600, 1700,
         std::nullopt},
        {"a ratio below 1000 divides by 1000", ProviderType::Local, std::nullopt, ExecutionMode::Fast, 8192, 0, 500, 6144},
        {"local without a window refused", ProviderType::Local, std::nullopt, ExecutionMode::Fast, std::nullopt, 0, 1000,
         std::nullopt},
    };
    for (const auto& each : cases)
        EXPECT_EQ(batch_section_target(recipe_with(each.max_tokens, each.mode), each.provider,
                                       PromptOverhead{each.window, each.overhead}, each.ratio),
                  each.target)
            << each.name;
}

TEST(BatchSteps, MergeBudgets)
{
    // The cloud budgets are 200000 less the answer reserve: 8000 as set, or 4096 when the recipe
    // sets none.
    EXPECT_EQ(merge_input_budget(recipe_with(8000), ProviderType::Cloud, std::nullopt), 192000u);
    EXPECT_EQ(merge_input_budget(recipe_with(std::nullopt), ProviderType::Cloud, std::nullopt), 195904u);
    // A small max_tokens does not shrink the reserve without limit: 4096 - 3584 keeps back 512, an
    // eighth of the window, and not 300.
    EXPECT_EQ(merge_input_budget(recipe_with(300), ProviderType::Local, 4096), 3584u);
    EXPECT_EQ(merge_input_budget(recipe_with(std::nullopt), ProviderType::Local, 4096), 2048u);
    // Without a window the result fits an assumed 8192 with the same eighth kept back: 8192 - 1024
    // = 7168.
    EXPECT_EQ(merge_input_budget(recipe_with(300), ProviderType::Local, std::nullopt), 7168u);
    // The reserve is larger than the window. The budget stops at 0, where a plain unsigned
    // subtraction would wrap to a huge number.
    EXPECT_EQ(merge_input_budget(recipe_with(9000), ProviderType::Local, 8192), 0u);
}

TEST(BatchSteps, MissingClausesAreMarkedUncheckedOnObjectsOnly)
{
    // The clause list is removed and the mark put in. The object is parsed and dumped again, so
    // the spaces go and the keys come out sorted; the two inputs below come back unchanged.
    EXPECT_EQ(mark_missing_check_skipped(R"({"overall_status": "red", "missing_clauses": []})"),
              R"({"missing_check":"skipped","overall_status":"red"})");
    EXPECT_EQ(mark_missing_check_skipped("[1]"), "[1]");
    EXPECT_EQ(mark_missing_check_skipped("not json"), "not json");
}

class BatchMergeChoice : public testing::ModelCallTest {
protected:
    Result<MergeOutcome> merge(const Ostrel& recipe)
    {
        auto provider = providers::create_provider(ProviderType::Cloud, std::string("t"), database.get(), *app);
        EXPECT_TRUE(provider);
        // Both sections answer with arrays that share "a", so a merge by rule shows whether
        // duplicates are dropped.
        const std::vector<SectionResult> results = {
            {SectionOutcome::succeeded(R"(["a"])"), {"A"}, 0, 2},
            {SectionOutcome::succeeded(R"(["a","b"])"), {"B"}, 1, 2}};
        // The first star unwraps the Result, the second the shared pointer.
        return dispatch_batch_merge(**provider, results, *prompt_registry, recipe, 100000, ProviderType::Cloud);
    }
};

TEST_F(BatchMergeChoice, JsonArraysAreMergedByRuleAndOtherJsonByTheModel)
{
    Ostrel array_recipe = recipe_with(std::nullopt);
    array_recipe.output = {OutputType::Json, nlohmann::json{{"type", "array"}, {"items", nlohmann::json::object()}}};
    auto by_rule = merge(array_recipe);
    ASSERT_TRUE(by_rule) << by_rule.error().message();
    EXPECT_EQ(by_rule->content, R"(["a","b"])");
    // The fake has seen no request, which proves that the array merge did not ask the model.
    EXPECT_EQ(cloud.request_count(), 0u);

    // One scripted answer has to serve both merges of the loop: an object schema and no schema at
    // all.
    cloud.script("POST", kCloudRoute, {cloud_answer(R"({"merged":true})")});
    for (const auto& schema : {std::optional<nlohmann::json>(nlohmann::json{{"type", "object"}}),
                               std::optional<nlohmann::json>()}) {
        Ostrel object_recipe = recipe_with(std::nullopt);
        object_recipe.output = {OutputType::Json, schema};
        auto by_model = merge(object_recipe);
        ASSERT_TRUE(by_model) << by_model.error().message();
        EXPECT_EQ(by_model->content, R"({"merged":true})");
    }
    const auto bodies = cloud_bodies();
    ASSERT_EQ(bodies.size(), 2u);
    for (const auto& body : bodies) {
        EXPECT_TRUE(body["system"].get<std::string>().find("producing one JSON result per section") != std::string::npos);
        // The merge request names no response format, even for the recipe that has a schema.
        EXPECT_FALSE(body.contains("response_format")) << body.dump();
    }
}

} // namespace
} // namespace ostrel::batch
