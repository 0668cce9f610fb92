// The model merge of section answers against the loopback fake of the cloud proxy.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ostrels/batch/text_merge.hpp"
#include "ostrels/batch/typed_merge.hpp"
#include "support/log_capture.hpp"
#include "batch_fixture.hpp"

namespace ostrel::batch {
namespace {

using testing::cloud_answer;
using testing::kCloudRoute;

// Runs the text merge against a scripted fake of the cloud proxy and checks the answer, the
// refusals and the request that was sent. The constructor prepares three section results, the text
// they join to and the smallest budget that passes. A test then scripts a reply, calls merge(),
// and reads the recorded request through cloud_bodies() or sent_user(). Where a request is
// expected, the reply has to be scripted before merge() is called.
class TextMerge : public testing::BatchTest {
protected:
    TextMerge()
    {
        // The middle section failed, so the join is "[Section 1/3: One]\nAlpha.\n\n[Section 3/3:
        // Section 3]\nGamma." and a merge reports index 1 as failed. joined is built from results,
        // and needed from joined, so the three assignments keep this order.
        results = {{SectionOutcome::succeeded(" Alpha. "), {"One"}, 0, 3},
                   {SectionOutcome::failed("boom"), {"Two"}, 1, 3},
                   {SectionOutcome::succeeded("Gamma."), {}, 2, 3}};
        joined = join_section_texts(results)->text;
        needed = estimate_tokens(joined.size()) + 400;
    }

    // Merges the current results, so a test that replaces them leaves joined and needed describing
    // the old ones.
    Result<MergeOutcome> merge(std::uint32_t budget, prompts::PromptId prompt = prompts::PromptId::BatchReduceText,
                               CutOffMerge cut_off = CutOffMerge::Keep)
    {
        auto provider = cloud_provider();
        TextMergeRequest request{*prompt_registry, params, budget, prompt, std::nullopt, cut_off};
        return reduce_text_results(*provider, results, request);
    }

    std::string sent_user(std::size_t request_idx)
    {
        // The message content may be a plain string or a list of blocks; for a list the first
        // block's text is read.
        const auto content = cloud_bodies().at(request_idx)["messages"][0]["content"];
        return content.is_string() ? content.get<std::string>() : content[0]["text"].get<std::string>();
    }

    std::vector<SectionResult> results;
    std::string joined;
    std::uint32_t needed = 0;
    LLMParams params;
};

TEST_F(TextMerge, TheBudgetMustHoldTheJoinedAnswersAndThePrompt)
{
    const std::string too_large = "The partial results from each section are too large to merge into one \u2014 run "
                                  "this Ostrel on a narrower selection.";
    // needed - 1 is the largest budget refused and needed, used below, the smallest accepted,
    // which pins the limit to one token.
    for (std::uint32_t budget : {0u, needed - 1}) {
        auto refused = merge(budget);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message(), too_large);
    }
    EXPECT_EQ(cloud.request_count(), 0u);

    cloud.script("POST", kCloudRoute, {cloud_answer("  Merged answer.\n")});
    params.mode = ExecutionMode::Quality;
    params.max_tokens = 900;
    auto merged = merge(needed);
    ASSERT_TRUE(merged) << merged.error().message();
    // The model's answer comes back untrimmed, unlike the section answers, which are trimmed when
    // joined.
    EXPECT_EQ(merged->content, "  Merged answer.\n");
    EXPECT_EQ(merged->failed_sections, (std::vector<std::uint32_t>{1}));
    EXPECT_FALSE(merged->cut_off);

    ASSERT_EQ(cloud.request_count(), 1u);
    const auto body = cloud_bodies()[0];
    EXPECT_EQ(body["model_mode"], "quality");
    EXPECT_EQ(body["max_tokens"], 900);
    EXPECT_TRUE(body["system"].get<std::string>().starts_with("A long document was split into sections"));
    EXPECT_NE(sent_user(0).find("\"\"\"\n" + joined + "\n\"\"\""), std::string::npos) << sent_user(0);
}

TEST_F(TextMerge, AnOverrideOfTheSystemTextKeepsTheBuiltInUserTemplate)
{
    ASSERT_TRUE(prompt_registry->save_prompt_override("batch-reduce-text", "Merge these, briefly.", std::nullopt));
    cloud.script("POST", kCloudRoute, {cloud_answer("ok")});
    auto merged = merge(needed);
    ASSERT_TRUE(merged) << merged.error().message();
    const auto body = cloud_bodies()[0];
    EXPECT_EQ(body["system"], "Merge these, briefly.");
    EXPECT_TRUE(sent_user(0).starts_with("Per-section outputs, in document order:")) << sent_user(0);
    EXPECT_EQ(body["model_mode"], "fast");
}

TEST_F(TextMerge, ACutOffMergeIsKeptForTextAndRefusedForJson)
{
    for (const char* stop_reason : {"max_tokens", "model_context_window_exceeded"}) {
        SCOPED_TRACE(stop_reason);
        // One scripted reply has to serve both merges below, since the second also expects a
        // cut-off answer.
        cloud.script("POST", kCloudRoute, {cloud_answer("Merged but", stop_reason)});
        testing::LogCapture log;
        auto kept = merge(needed);
        ASSERT_TRUE(kept) << kept.error().message();
        EXPECT_EQ(kept->content, "Merged but");
        EXPECT_TRUE(kept->cut_off);
        EXPECT_TRUE(log.contains("[batch] merged text cut off at the output limit; kept, marked cut"));

        auto refused = merge(needed, prompts::PromptId::BatchReduceJson, CutOffMerge::Refuse);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message(),
                  "Failed to merge section results: the merged answer was cut off at the output limit");
    }
}

TEST_F(TextMerge, FailuresOfTheJoinAndOfTheCall)
{
    cloud.script("POST", kCloudRoute, {fakes::ScriptedReply::json(400, {{"error", "bad request"}})});
    auto failed_call = merge(needed);
    ASSERT_FALSE(failed_call);
    EXPECT_TRUE(failed_call.error().message().starts_with("Failed to merge section results: "))
        << failed_call.error().message();

    // The budget of 100000 is far above what this input needs, so the refusal comes from the join.
    // The count of 1 at the end covers the failed call alone, which was therefore not retried.
    results = {{SectionOutcome::failed("boom"), {}, 0, 1}};
    auto nothing = merge(100000);
    ASSERT_FALSE(nothing);
    EXPECT_EQ(nothing.error().message(), "Every section failed to produce a usable result \u2014 nothing to merge.");
    EXPECT_EQ(cloud.request_count(), 1u);
}

} // namespace
} // namespace ostrel::batch
