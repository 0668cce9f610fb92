// The section jobs of a batch run and their calls, against the loopback fake of the cloud proxy
// (which records every request) and, for the local engine, the requests as built.

#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ostrels/batch/orchestrator.hpp"
#include "ostrels/batch/section_jobs.hpp"
#include "ostrels/output_schema.hpp"
#include "playbook/run_plan.hpp"
#include "support/log_capture.hpp"
#include "batch_fixture.hpp"

namespace ostrel::batch {
namespace {

using providers::ProviderType;
using testing::cloud_answer;
using testing::kCloudRoute;

// Fixture for building section jobs and running them against the fake proxy. A test usually
// scripts the replies, builds jobs with jobs_for, sends them with run, and then compares the
// results, the event lines and the recorded requests.
class SectionCalls : public testing::BatchTest {
protected:
    // The first section has no heading and the other two share a parent heading, so both forms of
    // the user message occur in one run.
    std::vector<BatchSection> three_sections()
    {
        return {section(0, 3, {}, "Intro text."), section(1, 3, {"Terms", "Payment"}, "Pay in 30 days."),
                section(2, 3, {"Terms", "Liability"}, "Liability is capped.")};
    }

    // Builds one job per section with the "summarize" recipe, an empty context and no response
    // format. The block is the shared text added to the system prompt; without a value the system
    // prompt stays as the recipe gives it.
    std::vector<SectionJob> jobs_for(const std::vector<BatchSection>& sections, ProviderType provider,
                                     const std::optional<std::string>& block)
    {
        ExecutionContext context;
        SectionJobInputs inputs{*recipe_registry, *prompt_registry, "summarize", context, block, provider};
        std::vector<SectionJob> jobs;
        for (const auto& each : sections) {
            auto job = build_section_job(inputs, each, std::nullopt);
            EXPECT_TRUE(job) << job.error().message();
            jobs.push_back(*job);
        }
        return jobs;
    }

    // Sends the jobs through the cloud provider and returns when the run has ended or was stopped.
    // Cut-off answers count as failed unless a test asks for the other policy.
    SectionCallRun run(std::vector<SectionJob> jobs, CutOffAnswers cut_off = CutOffAnswers::CountAsFailed)
    {
        auto provider = cloud_provider();
        // This id comes back as execution_id in each event line the tests compare.
        BatchEventSink sink(*app, "run-1");
        return run_section_call(std::move(jobs), *provider, sink, cancel.get_token(), cut_off);
    }

    // Each test gets a fresh fixture and so a fresh source. That matters because a requested stop
    // cannot be taken back.
    std::stop_source cancel;
};

// One run of three calls with a failure in the middle: the third call must still be made, and each
// section must have its own result.
TEST_F(SectionCalls, EachCallIsAnnouncedThenReportedAndCarriesTheSharedBlockAsACachedSystemBlock)
{
    // The replies are used in the order of the calls, so the server error falls on section 1.
    cloud.script("POST", kCloudRoute,
                 {cloud_answer("first"), fakes::ScriptedReply::json(500, {{"error", "down"}}), cloud_answer("third")});
    auto result = run(jobs_for(three_sections(), ProviderType::Cloud, "\n  Terms: Buyer means ACME.  \n"));

    EXPECT_FALSE(result.cancelled);
    ASSERT_EQ(result.results.size(), 3u);
    EXPECT_EQ(result.results[0].outcome, SectionOutcome::succeeded("first"));
    EXPECT_FALSE(result.results[1].outcome.ok());
    // A failed section keeps its heading path, so the caller can still tell which part of the
    // document is missing.
    EXPECT_EQ(result.results[1].heading_path, (std::vector<std::string>{"Terms", "Payment"}));
    EXPECT_EQ(result.results[2].outcome, SectionOutcome::succeeded("third"));

    const auto lines = events->lines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], R"(ostrels:batch_progress {"execution_id":"run-1","index":0,"total":3})");
    EXPECT_EQ(lines[1], R"(ostrels:batch_chunk_result {"execution_id":"run-1","index":0,"total":3,"raw":"first"})");
    EXPECT_EQ(lines[2], R"(ostrels:batch_progress {"execution_id":"run-1","index":1,"total":3})");
    // The wording of the error is left open; only the position and the presence of the error
    // member are fixed.
    EXPECT_NE(lines[3].find(R"("index":1,"total":3,"error":)"), std::string::npos) << lines[3];
    EXPECT_EQ(lines[5], R"(ostrels:batch_chunk_result {"execution_id":"run-1","index":2,"total":3,"raw":"third"})");

    const auto bodies = cloud_bodies();
    ASSERT_EQ(bodies.size(), 3u);
    for (const auto& body : bodies) {
        ASSERT_TRUE(body["system"].is_array()) << body.dump();
        ASSERT_EQ(body["system"].size(), 1u);
        EXPECT_EQ(body["system"][0]["cache_control"], nlohmann::ordered_json({{"type", "ephemeral"}}));
        const std::string system = body["system"][0]["text"];
        // The block was passed with line breaks and spaces around it. It must arrive trimmed,
        // after the recipe's text and one blank line, and the same in each of the three requests.
        EXPECT_TRUE(system.ends_with("\n\nTerms: Buyer means ACME.")) << system;
        EXPECT_EQ(body["model_mode"], "fast");
    }
    // The user content may be sent as a plain string or as a list of blocks. Both are accepted,
    // because this test is about the text.
    const std::string second_user = bodies[1]["messages"][0]["content"].is_string()
                                        ? bodies[1]["messages"][0]["content"].get<std::string>()
                                        : bodies[1]["messages"][0]["content"][0]["text"].get<std::string>();
    EXPECT_NE(second_user.find("Pay in 30 days.\n"), std::string::npos) << second_user;
    // Numbers shown to the model count from one, so index 1 of 3 reads "section 2 of 3". The
    // heading path is joined with a single angle quotation mark.
    EXPECT_NE(second_user.find("section 2 of 3"), std::string::npos) << second_user;
    EXPECT_NE(second_user.find("(this section is under: Terms \u203a Payment)"), std::string::npos) << second_user;
}

TEST_F(SectionCalls, AStopDuringTheSecondOfFourCallsEndsThatCallAndMakesNoMore)
{
    // The second answer would come only after a long while: the Stop ends its transfer instead.
    auto slow = cloud_answer("two");
    slow.delay = std::chrono::seconds(60);
    cloud.script("POST", kCloudRoute, {cloud_answer("one"), slow, cloud_answer("three")});
    std::atomic<int> seen{0};
    // The stop is requested from inside the handler of the second request, so that call has
    // already been announced and sent. Requesting it earlier would test the check between two
    // calls instead.
    cloud.on_request([&](const fakes::RecordedRequest&) {
        if (++seen == 2)
            cancel.request_stop();
    });
    // Four sections but only three scripted replies: after the stop in the second call neither the
    // third nor the fourth may be sent.
    std::vector<BatchSection> sections;
    for (std::uint32_t idx = 0; idx < 4; ++idx)
        sections.push_back(section(idx, 4, {}, "Part " + std::to_string(idx)));
    auto result = run(jobs_for(sections, ProviderType::Cloud, std::nullopt));

    EXPECT_TRUE(result.cancelled);
    ASSERT_EQ(result.results.size(), 1u) << "the stopped call gives no section result";
    EXPECT_EQ(result.results[0].outcome, SectionOutcome::succeeded("one"));
    // The second request did reach the proxy, which is why two are counted although there is only
    // one result.
    EXPECT_EQ(cloud.request_count(), 2u);
    const auto lines = events->lines();
    // Progress and result for the first call, progress alone for the second.
    ASSERT_EQ(lines.size(), 3u) << "the stopped call was announced and gets no chunk result";
    EXPECT_EQ(lines[2], R"(ostrels:batch_progress {"execution_id":"run-1","index":1,"total":4})");
}

// The stop is checked before the first job is announced, so a run stopped early leaves no event,
// no request and no result, yet still reports itself as cancelled.
TEST_F(SectionCalls, AFlagSetBeforeTheFirstJobSendsNothing)
{
    cancel.request_stop();
    auto result = run(jobs_for(three_sections(), ProviderType::Cloud, std::nullopt));
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.results.empty());
    EXPECT_TRUE(events->lines().empty());
    EXPECT_EQ(cloud.request_count(), 0u);
}

// Two stop reasons mean that the answer was cut off. The policy decides what follows:
// CountAsFailed replaces the answer with kCutOffMessage, Accept keeps the partial text as a
// success.
TEST_F(SectionCalls, StopReasonsAtTheOutputLimitFailOnlyOnTheOrdinaryRoad)
{
    struct Case {
        const char* stop_reason;
        CutOffAnswers policy;
        bool ok;
    };
    // The comparison is exact: "MAX_TOKENS" in capitals is not one of the known reasons, so that
    // answer passes like an ordinary end of turn.
    const Case cases[] = {
        {"max_tokens", CutOffAnswers::CountAsFailed, false},
        {"model_context_window_exceeded", CutOffAnswers::CountAsFailed, false},
        {"max_tokens", CutOffAnswers::Accept, true},
        {"MAX_TOKENS", CutOffAnswers::CountAsFailed, true},
        {"end_turn", CutOffAnswers::CountAsFailed, true},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(std::string(each.stop_reason) + (each.policy == CutOffAnswers::Accept ? " accepted" : ""));
        cloud.script("POST", kCloudRoute, {cloud_answer("partial answer", each.stop_reason)});
        // Made anew in each round, so a line logged for an earlier case cannot satisfy the check
        // of a later one.
        testing::LogCapture log;
        auto result = run(jobs_for({section(4, 9, {}, "Text")}, ProviderType::Cloud, std::nullopt), each.policy);
        ASSERT_EQ(result.results.size(), 1u);
        EXPECT_EQ(result.results[0].outcome, each.ok ? SectionOutcome::succeeded("partial answer")
                                                     : SectionOutcome::failed(kCutOffMessage));
        // Index 4 of 9 is logged as 5/9. The line must be there when the answer was turned into a
        // failure and must be absent otherwise, also when a cut-off answer is accepted.
        EXPECT_EQ(log.contains("[batch] section 5/9 cut off at the output limit; reported as failed"), !each.ok);
    }
}

// For the local engine the shared block is joined into one plain system string, where the cloud
// gets a list of blocks with a cache mark. The response format given by the caller is passed on
// unchanged.
TEST_F(SectionCalls, LocalJobsCarryPlainSystemTextAndTheRunsResponseFormat)
{
    ExecutionContext context;
    const std::optional<std::string> block = "  Digest of terms.\n";
    SectionJobInputs with_block{*recipe_registry, *prompt_registry, "summarize", context, block, ProviderType::Local};
    const nlohmann::ordered_json format = {{"type", "json_object"}};
    auto job = build_section_job(with_block, section(0, 1, {}, "Body."), format);
    ASSERT_TRUE(job) << job.error().message();
    // Rendered separately to have something to compare with, so the test does not have to repeat
    // the recipe's wording.
    auto rendered = recipe_registry->render("summarize", ExecutionContext{.content = "Body."});
    ASSERT_TRUE(rendered);

    const auto& options = job->request.options;
    EXPECT_FALSE(options.system_blocks);
    ASSERT_TRUE(options.system);
    EXPECT_TRUE(options.system->ends_with("\n\nDigest of terms.")) << *options.system;
    EXPECT_EQ(options.response_format, format);
    EXPECT_EQ(options.max_tokens, 500u);
    EXPECT_EQ(options.model_mode, "fast");
    ASSERT_EQ(job->request.messages.size(), 1u);
    EXPECT_EQ(job->request.messages[0].role, "user");
    // The recipe's own prompt comes first, unchanged, and the note about the section follows after
    // a separator.
    EXPECT_TRUE(job->request.messages[0].content.starts_with(rendered->prompt + "\n\n---\nYou are analysing section 1 of 1"))
        << job->request.messages[0].content;
    // With an empty heading path the phrase about the parent headings is left out altogether.
    EXPECT_EQ(job->request.messages[0].content.find("this section is under"), std::string::npos);

    const std::optional<std::string> no_block;
    SectionJobInputs without{*recipe_registry, *prompt_registry, "summarize", context, no_block, ProviderType::Local};
    auto plain = build_section_job(without, section(0, 1, {}, "Body."), std::nullopt);
    ASSERT_TRUE(plain);
    // Without a block the system text is the recipe's, byte for byte.
    EXPECT_EQ(plain->request.options.system, rendered->system);
    EXPECT_FALSE(plain->request.options.system_blocks);
}

// Covers the joining of system text, block and suffix on its own, without a recipe or a request.
TEST_F(SectionCalls, ComposingTheTextsOfOneCall)
{
    using providers::SystemBlock;
    struct Case {
        const char* name;
        std::optional<std::string> system;
        std::optional<std::string> block;
        ProviderType provider;
        std::optional<std::string> suffix;
        ComposedPrompt expected;
    };
    const std::vector<SystemBlock> cached = {{"Be brief.\n\nDefs.", providers::CacheControl{"ephemeral"}}};
    // Trimming happens only when there is a block: " Be brief. " keeps its spaces without one,
    // while "Be brief.  \n" loses them when a block is joined. A blank system text counts as none,
    // so the block stands alone with no empty lines before it. An empty suffix also counts as
    // none: the prompt stays "U", without the blank line that "S" gets.
    const Case cases[] = {
        {"no block keeps the system text", " Be brief. ", std::nullopt, ProviderType::Cloud, "S",
         {"U\n\nS", " Be brief. ", std::nullopt}},
        {"cloud block", "Be brief.  \n", "\n Defs. \n", ProviderType::Cloud, std::nullopt, {"U", std::nullopt, cached}},
        {"local block", "Be brief.\n", " Defs.", ProviderType::Local, "", {"U", "Be brief.\n\nDefs.", std::nullopt}},
        {"blank system text with a block", " \n ", " Defs. ", ProviderType::Local, std::nullopt,
         {"U", "Defs.", std::nullopt}},
        {"no system text with a block", std::nullopt, "Defs.", ProviderType::Local, std::nullopt,
         {"U", "Defs.", std::nullopt}},
    };
    for (const auto& each : cases)
        EXPECT_EQ(compose_section_prompt(each.system, each.block, each.provider, "U", each.suffix), each.expected)
            << each.name;
}

// The first section is taken whatever its heading; later ones are taken in document order when
// their heading looks like definitions, until the budget is used up.
TEST_F(SectionCalls, PassZeroTakesTheFirstSectionAndDefinitionsWithinTheBudget)
{
    // Case does not matter ("INTERPRETATION"), and the match is not on whole words: "Definite
    // article" counts too. "Scope" is in none of the results.
    const std::vector<BatchSection> sections = {
        section(0, 5, {}, std::string(3000, 'a')),
        section(1, 5, {"Scope"}, "scope"),
        section(2, 5, {"Part", "INTERPRETATION"}, std::string(800, 'b')),
        section(3, 5, {"Definite article"}, std::string(400, 'c')),
        section(4, 5, {"Defined Terms"}, "d"),
    };
    // The first 3000 letters and the 800 of section 2 fit into the budget, the 400 of section 3 do
    // not. The single letter of section 4 is left out as well, so picking ends at the first
    // section that does not fit.
    EXPECT_EQ(pick_definition_sections(sections, 1000), std::string(3000, 'a') + "\n\n" + std::string(800, 'b'));
    // With ample room all matching sections follow, separated by blank lines.
    EXPECT_EQ(pick_definition_sections(sections, 100000),
              std::string(3000, 'a') + "\n\n" + std::string(800, 'b') + "\n\n" + std::string(400, 'c') + "\n\nd");
    // The first section is kept whole even when it exceeds the budget by itself; nothing is added
    // after it.
    EXPECT_EQ(pick_definition_sections({section(0, 2, {}, std::string(40000, 'x')), section(1, 2, {"Definitions"}, "y")},
                                       2048),
              std::string(40000, 'x'));
}

// Three sections and two groups give six jobs, ordered by section and then by group. The test
// checks a full cloud run, a local retry of one section, and a section number that does not exist.
TEST_F(SectionCalls, PlaybookMapJobsOnePerSectionAndGroup)
{
    playbook::RunPlan plan;
    for (const char* short_id : {"p01", "p02", "p03"})
        plan.positions.push_back({short_id, std::string("pos-") + short_id, 1, true, playbook::Priority::High});
    plan.groups = {{0, 1}, {2}};
    plan.heads = {"Head of group one", "Head of group two"};
    const std::vector<BatchSection> sections = {section(0, 3, {"A"}, "a"), section(1, 3, {"B"}, "b"),
                                                section(2, 3, {"C"}, "c")};
    ExecutionContext context;
    const std::optional<std::string> block = " Shared digest ";

    SectionJobInputs cloud_inputs{*recipe_registry, *prompt_registry, "playbook-check", context, block, ProviderType::Cloud};
    auto cloud_jobs = build_playbook_map_jobs(cloud_inputs, sections, {0, 1, 2}, plan, "quality");
    ASSERT_TRUE(cloud_jobs) << cloud_jobs.error().message();
    ASSERT_EQ(cloud_jobs->jobs.size(), 6u);
    for (std::uint32_t job_idx = 0; job_idx < 6; ++job_idx) {
        const auto& job = cloud_jobs->jobs[job_idx];
        SCOPED_TRACE(job_idx);
        EXPECT_EQ(job.index, job_idx);
        EXPECT_EQ(job.total, 6u);
        // The job number is section * 2 + group, so dividing by 2 gives the section and the
        // remainder the group: job 5 belongs to section 2, group 1.
        EXPECT_EQ(cloud_jobs->pairs[job_idx], std::make_pair(job_idx / 2, job_idx % 2));
        // The output limit grows with the number of positions in the group: 760 for the two of
        // group 0, 580 for the one of group 1.
        EXPECT_EQ(job.request.options.max_tokens, job_idx % 2 == 0 ? 760u : 580u);
        EXPECT_EQ(job.request.options.model_mode, "quality");
        // Cloud jobs carry no response format; the local jobs further down get a schema.
        EXPECT_FALSE(job.request.options.response_format);
        EXPECT_FALSE(job.request.options.system);
        ASSERT_TRUE(job.request.options.system_blocks);
        const std::string& system = (*job.request.options.system_blocks)[0].text;
        EXPECT_NE(system.find(job_idx % 2 == 0 ? "Head of group one" : "Head of group two"), std::string::npos);
        // The shared digest comes after the playbook part, trimmed, so the text that differs
        // between groups stands before it.
        EXPECT_TRUE(system.ends_with("</playbook>\n\nShared digest")) << system;
    }
    EXPECT_EQ(cloud_jobs->jobs[5].heading_path, (std::vector<std::string>{"C"}));

    SectionJobInputs local_inputs{*recipe_registry, *prompt_registry, "playbook-check", context, block, ProviderType::Local};
    // A retry names only section 2, but its jobs keep the numbers they have in the full run: the
    // second one is 2 * 2 + 1 = 5, not 1.
    auto retry_jobs = build_playbook_map_jobs(local_inputs, sections, {2}, plan, "fast");
    ASSERT_TRUE(retry_jobs);
    ASSERT_EQ(retry_jobs->jobs.size(), 2u);
    EXPECT_EQ(retry_jobs->jobs[1].index, 5u);
    // The schema is limited to the positions of the job's own group, here p03 alone. It goes
    // through text to become an ordered_json, the type it is compared as.
    EXPECT_EQ(retry_jobs->jobs[1].request.options.response_format,
              nlohmann::ordered_json::parse(playbook_findings_schema({"p03"}).dump()));
    EXPECT_TRUE(retry_jobs->jobs[1].request.options.system);

    // Index 7 is refused for the whole request, and the message counts from one: "Section 8".
    auto out_of_range = build_playbook_map_jobs(local_inputs, sections, {7}, plan, "fast");
    ASSERT_FALSE(out_of_range);
    EXPECT_EQ(out_of_range.error().message(), "Section 8 is out of range");
}

// An unknown recipe makes the rendering fail. Index 3 is reported as section 4, and the cause
// after the colon is left open here.
TEST_F(SectionCalls, ASectionThatDoesNotRenderNamesItsNumber)
{
    ExecutionContext context;
    const std::optional<std::string> no_block;
    SectionJobInputs inputs{*recipe_registry, *prompt_registry, "no-such-recipe", context, no_block, ProviderType::Cloud};
    auto job = build_section_job(inputs, section(3, 5, {}, "x"), std::nullopt);
    ASSERT_FALSE(job);
    EXPECT_TRUE(job.error().message().starts_with("Failed to render section 4: ")) << job.error().message();
}

} // namespace
} // namespace ostrel::batch
