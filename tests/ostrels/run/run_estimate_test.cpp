// The run estimate through the dispatcher: the refusals in their order, ordinary recipes sized by
// the run plan, Playbook Check recipes by their playbook's position groups, and what a missing
// playbook or an unknown local context window makes of the answer.

#include "ostrels/run/run_estimate.hpp"

#include "ostrel_run_fixture.hpp"

namespace ostrel::testing {
namespace {

using nlohmann::json;

json estimate_args(const std::string& id, std::uint64_t bytes, const std::string& provider, std::uint64_t steps = 1)
{
    return json{{"ostrelId", id}, {"contentBytes", bytes}, {"provider", provider}, {"stepsCount", steps}};
}

constexpr const char* kPlaybook = "# Playbook: Supply\n## Cap\n- Preferred: 24 months\n## Law\n- Preferred: Polish law\n";

TEST_F(OstrelRunTest, EstimateRefusesAnUnknownRecipeFirstThenAnUnknownProvider)
{
    start();
    EXPECT_EQ(refused("estimate_ostrel_execution", estimate_args("nope", 10, "remote")), "Ostrel not found: nope");
    EXPECT_EQ(refused("estimate_ostrel_execution", estimate_args("summarize", 10, " Remote ")),
              "Unknown provider 'remote' (expected 'local' or 'cloud')");
    json negative = estimate_args("summarize", 10, "cloud");
    negative["contentBytes"] = -1;
    EXPECT_NE(refused("estimate_ostrel_execution", negative).find("contentBytes"), std::string::npos);
}

TEST_F(OstrelRunTest, EstimateOfAnOrdinaryRecipeFollowsItsSteps)
{
    start();
    write_recipe("plain", "id: plain\nname: Plain\ntemplate: 'Do {{content}}'\n");
    ASSERT_TRUE(registry->load_all_ostrels());

    const json one = ok("estimate_ostrel_execution", estimate_args("plain", 400000, " Cloud ", 1));
    EXPECT_EQ(one, json::parse(R"({"will_batch":true,"chunks":5,"actions_min":6,"actions_max":6,)"
                          R"("later_steps_estimated":false,"execution_available":true,"local_ctx_unavailable":false,)"
                          R"("chunk_target_tokens":24000,"est_tokens":100000})"));
    EXPECT_EQ(ok("estimate_ostrel_execution", estimate_args("plain", 400000, "cloud", 0)), one);

    const json three = ok("estimate_ostrel_execution", estimate_args("plain", 400000, "cloud", 3));
    EXPECT_EQ(three["actions_min"], 8);
    EXPECT_EQ(three["actions_max"], 10);
    EXPECT_EQ(three["later_steps_estimated"], true);

    // Saturating counts: the largest sizes the page can send give the largest answer, not a wrapped one.
    const json huge =
        ok("estimate_ostrel_execution", estimate_args("plain", UINT64_MAX, "cloud", UINT64_MAX));
    EXPECT_EQ(huge["est_tokens"], 4294967295u);
    EXPECT_GE(huge["actions_max"].get<std::uint64_t>(), huge["actions_min"].get<std::uint64_t>());
}

TEST_F(OstrelRunTest, EstimateOfAPlaybookCheckCountsSectionsAndGroups)
{
    start();
    write_recipe("verdicts", "id: verdicts\nname: Verdicts\noutput:\n  type: playbook_verdicts\n"
                             "params:\n  mode: quality\ntemplate: 'Check {{content}}'\n");
    ASSERT_TRUE(registry->load_all_ostrels());
    const auto playbook = home.write("notes/supply.playbook.md", kPlaybook);

    // No playbook: the answer says so, and counts one group.
    const json without = ok("estimate_ostrel_execution", estimate_args("verdicts", 120000, "cloud"));
    EXPECT_EQ(without, json::parse(R"({"will_batch":true,"chunks":3,"actions_min":3,"actions_max":3,)"
                              R"("later_steps_estimated":false,"execution_available":true,"local_ctx_unavailable":false,)"
                              R"("chunk_target_tokens":12000,"est_tokens":30000,"needs_playbook":true})"));
    json missing = estimate_args("verdicts", 120000, "cloud");
    missing["playbookPath"] = (home.path() / "notes/gone.playbook.md").string();
    EXPECT_EQ(ok("estimate_ostrel_execution", missing)["needs_playbook"], true);

    // The built-in recipe shares its definitions: one pass more on the cloud once the text is split.
    json with = estimate_args("playbook-check", 120000, "cloud");
    with["playbookPath"] = playbook.string();
    const json checked = ok("estimate_ostrel_execution", with);
    EXPECT_FALSE(checked.contains("needs_playbook")) << checked;
    EXPECT_EQ(checked["chunks"], 3);
    EXPECT_EQ(checked["actions_max"], 4);

    // A short text is one section, yet a Playbook Check always runs as a batch.
    with["contentBytes"] = 8000;
    const json short_text = ok("estimate_ostrel_execution", with);
    EXPECT_EQ(short_text["chunks"], 1);
    EXPECT_EQ(short_text["actions_max"], 1);
    EXPECT_EQ(short_text["will_batch"], true);

    // Locally with no chat model the window is unknown: sections of 2048, and no run.
    with["provider"] = "local";
    with["contentBytes"] = 120000;
    const json local = ok("estimate_ostrel_execution", with);
    EXPECT_EQ(local["execution_available"], false);
    EXPECT_EQ(local["local_ctx_unavailable"], true);
    EXPECT_EQ(local["chunk_target_tokens"], 2048);
    EXPECT_EQ(local["chunks"], 15);
}

TEST(RunEstimate, EveryGroupRunsEverySectionAndTheSharedPassOnce)
{
    Ostrel recipe;
    recipe.output.type = OutputType::PlaybookVerdicts;
    recipe.params.mode = ExecutionMode::Quality;
    recipe.batch = BatchConfig{SharedContext::Definitions};
    const RunPlanSizes sizes{.largest_group = 2, .largest_head_bytes = 100};
    const auto estimate =
        estimate_playbook_run(recipe, providers::ProviderType::Cloud, PromptOverhead{}, 1000, 120000, sizes, 2);
    EXPECT_EQ(estimate.chunks, 3u);
    EXPECT_EQ(estimate.actions_min, 7u);
    EXPECT_EQ(estimate.actions_max, 7u);
    EXPECT_FALSE(estimate.needs_playbook);

    // The answer's keys in their order, "needs_playbook" only when the playbook was missing.
    EXPECT_EQ(estimate_result(estimate).dump(),
              R"({"will_batch":true,"chunks":3,"actions_min":7,"actions_max":7,"later_steps_estimated":false,)"
              R"("execution_available":true,"local_ctx_unavailable":false,"chunk_target_tokens":12000,"est_tokens":30000})");
    const auto without = estimate_playbook_run(recipe, providers::ProviderType::Cloud, PromptOverhead{}, 1000, 120000,
                                               std::nullopt, 1);
    EXPECT_TRUE(estimate_result(without).dump().ends_with(R"("est_tokens":30000,"needs_playbook":true})"));
    EXPECT_EQ(without.actions_max, 4u);
}

} // namespace
} // namespace ostrel::testing
