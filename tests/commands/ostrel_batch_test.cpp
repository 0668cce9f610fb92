// Batch runs of recipes through the dispatcher, on the cloud against the loopback fake of the
// cloud proxy (scripted answers, recorded requests), and one smoke run on the local engine with
// the tiny model: the section calls, the merge, the events as the page receives them, Pass 0,
// cancellation, the retry token and the retry with its refusals.

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filesystem/document_hash.hpp"
#include "ostrels/batch/retry_checks.hpp"
#include "ostrels/batch/retry_token_mac.hpp"
#include "runtime/cancel_registry.hpp"
#include "shell/event_sink.hpp"
#include "support/log_capture.hpp"
#include "support/model_call_app.hpp"
#include "trust/playbook_loader.hpp"
#include "trust/trust_registry.hpp"

namespace ostrel {
namespace {

using nlohmann::json;
using testing::cloud_answer;
using testing::kCloudRoute;

// Keeps each event as one line, the name, a space and the payload's JSON, so a test can compare a
// whole run with a list of strings. The payload is an ordered_json, which holds keys in insertion
// order, so the expected lines pin the order of the fields as well. The mutex lets one thread
// deliver while another reads.
class PageEvents final : public EventSink {
public:
    void deliver(const std::string& event, const nlohmann::ordered_json& payload) override
    {
        std::lock_guard lock(mutex);
        lines.push_back(event + " " + payload.dump());
    }
    // Hands back a copy made under the lock. The list is not emptied, so a second call returns the
    // earlier lines again.
    std::vector<std::string> taken()
    {
        std::lock_guard lock(mutex);
        return lines;
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

// "## Part i" headings over paragraphs of `part_bytes` each.
std::string document(int parts, std::size_t part_bytes, const std::string& first_heading = "Part 1")
{
    const std::string sentence = "The parties agree to the terms set out in this section. ";
    std::string text;
    for (int part = 1; part <= parts; ++part) {
        text += "## " + (part == 1 ? first_heading : "Part " + std::to_string(part)) + "\n\n";
        std::string body;
        // Whole sentences are added until the size is reached, so a body may run over by less than
        // one sentence of 56 bytes. 70000 bytes are exactly 1250 sentences, while 30000 become 536
        // sentences or 30016 bytes.
        while (body.size() < part_bytes)
            body += sentence;
        text += body + "\n\n";
    }
    return text;
}

// Adds to the model-call fixture what batch commands need: a cancel registry, a trust registry
// over the test's data folder, a signing key and a recorder of events. The members stay reachable
// from the tests, which sign tokens with the same key object and approve playbooks in the same
// trust registry.
class BatchCommands : public testing::ModelCallTest {
protected:
    BatchCommands()
    {
        app->services().manage(std::make_shared<CancelRegistry>());
        trust_registry = trust::open_trust_registry(data_dir());
        app->services().manage(trust_registry);
        key->usable = true;
        // A fixed pattern makes the key the same in each run: 1, 8, 15 and so on. The cast keeps
        // the low eight bits, so index 37, which gives 260, becomes 4. The member initialiser has
        // already made the key when this body runs.
        for (std::size_t idx = 0; idx < key->bytes.size(); ++idx)
            key->bytes[idx] = static_cast<std::uint8_t>(idx * 7 + 1);
        app->services().manage(key);
        app->add_event_sink(events);
    }

    json run_args(const std::string& recipe, const std::string& content, const std::string& id = "run-1")
    {
        return {{"executionId", id},
                {"ostrelId", recipe},
                {"context", {{"content", content}}},
                {"provider", "cloud"},
                {"authToken", "token-1"}};
    }
    // Names no recipe, because the retry takes it from the token in retryState. The id differs
    // from that of run_args, so registrations of a run and of its retry can be counted apart.
    json retry_args(const json& token, const std::string& content, const std::string& provider = "cloud")
    {
        return {{"executionId", "retry-1"},
                {"context", {{"content", content}}},
                {"provider", provider},
                {"retryState", token},
                {"authToken", "token-1"}};
    }

    // The test's own signing of a token, with the installation's key.
    json signed_token(batch::BatchRetryState state)
    {
        // The state came in by value, so the signature lands in this copy and the caller's state
        // stays unsigned. RetryRefusalsInTheirOrder relies on that when it sends its base state
        // without a signature.
        batch::sign_retry_state(state, *key);
        return json(batch::to_json(state));
    }

    // The tests expect 0 once a command has answered, whether it succeeded, was cancelled or was
    // refused. An entry left behind would show here.
    std::size_t registrations(const std::string& id) { return app->services().get<CancelRegistry>().registration_count(id); }

    std::shared_ptr<trust::TrustRegistry> trust_registry;
    std::shared_ptr<batch::RetryTokenKey> key = std::make_shared<batch::RetryTokenKey>();
    std::shared_ptr<PageEvents> events = std::make_shared<PageEvents>();
};

// Three heading sections at the cloud's fast target (24000 tokens).
const std::string kThreeSections = document(3, 70000);

TEST_F(BatchCommands, ATextRecipeCallsEachSectionThenMergesWithOneMoreCall)
{
    cloud.script("POST", kCloudRoute,
                 {cloud_answer("First."), cloud_answer("Second."), cloud_answer("Third."), cloud_answer("Merged.")});
    const json result = ok("execute_ostrel_batch", run_args("summarize", kThreeSections));
    // A plain json object sorts its keys, so the dumped text is stable and can be compared whole.
    // It also proves that a run without failed sections has no "retry" key.
    EXPECT_EQ(result.dump(),
              R"({"cancelled":false,"content":"Merged.","cut_off":false,"failed_sections":[],"output_type":"text"})");

    const auto bodies = cloud_bodies();
    ASSERT_EQ(bodies.size(), 4u);
    // Message content may be a plain string or a list of text blocks; both shapes are read, so the
    // check below depends on the text alone.
    const std::string merge_user = bodies[3]["messages"][0]["content"].is_string()
                                       ? bodies[3]["messages"][0]["content"].get<std::string>()
                                       : bodies[3]["messages"][0]["content"][0]["text"].get<std::string>();
    // Labels count from 1 and carry the heading path, and the answers stand in document order with
    // a blank line between them. The events below count the same sections from 0.
    EXPECT_NE(merge_user.find("[Section 1/3: Part 1]\nFirst.\n\n[Section 2/3: Part 2]\nSecond.\n\n[Section 3/3: Part 3]\nThird."),
              std::string::npos)
        << merge_user;
    // A progress event comes before the result of its section, and the merge, the fourth call,
    // sends neither. The list is compared whole, so an extra event would fail the test too.
    EXPECT_EQ(events->taken(), (std::vector<std::string>{
                                   R"(ostrels:batch_progress {"execution_id":"run-1","index":0,"total":3})",
                                   R"(ostrels:batch_chunk_result {"execution_id":"run-1","index":0,"total":3,"raw":"First."})",
                                   R"(ostrels:batch_progress {"execution_id":"run-1","index":1,"total":3})",
                                   R"(ostrels:batch_chunk_result {"execution_id":"run-1","index":1,"total":3,"raw":"Second."})",
                                   R"(ostrels:batch_progress {"execution_id":"run-1","index":2,"total":3})",
                                   R"(ostrels:batch_chunk_result {"execution_id":"run-1","index":2,"total":3,"raw":"Third."})",
                               }));
    EXPECT_EQ(registrations("run-1"), 0u);
}

TEST_F(BatchCommands, ACutOffSectionGivesATokenAndItsRetrySucceeds)
{
    // The second argument is the stop reason: "max_tokens" marks the answer "Sec" as cut off. The
    // fourth answer is still used, because the run goes on to the merge after a failed section.
    cloud.script("POST", kCloudRoute,
                 {cloud_answer("First."), cloud_answer("Sec", "max_tokens"), cloud_answer("Third."), cloud_answer("Merged.")});
    const json result = ok("execute_ostrel_batch", run_args("summarize", kThreeSections));
    EXPECT_EQ(result["failed_sections"], json::array({1}));
    ASSERT_TRUE(result.contains("retry")) << result;
    const json token = result["retry"];
    EXPECT_EQ(token["failed"], json::array({1}));
    EXPECT_EQ(token["preserved"].size(), 2u);
    // Preserved answers are stored without gaps, so position 1 holds section index 2; the failed
    // index 1 has no entry. The index inside the entry, not its place in the list, says where the
    // answer belongs.
    EXPECT_EQ(token["preserved"][1], json({{"index", 2}, {"heading_path", {"Part 3"}}, {"raw", "Third."}}));
    EXPECT_EQ(token["chunk_target"], 24000);
    EXPECT_EQ(token["token_ratio_permille"], 1000);
    EXPECT_EQ(token["content_hash"], compute_content_hash(kThreeSections));
    EXPECT_TRUE(token.contains("mac"));

    // Two answers are enough: one for the failed section and one for the new merge. The other two
    // sections come from the token.
    cloud.script("POST", kCloudRoute, {cloud_answer("Second, whole."), cloud_answer("Merged again.")});
    const json retried = ok("retry_ostrel_batch", retry_args(token, kThreeSections));
    EXPECT_EQ(retried.dump(),
              R"({"cancelled":false,"content":"Merged again.","cut_off":false,"failed_sections":[],"output_type":"text"})");
    const auto bodies = cloud_bodies();
    // The recorded requests run on from the first command: three sections and a merge, then one
    // section and a merge. The retry's merge is therefore at index 5.
    ASSERT_EQ(bodies.size(), 6u);
    const std::string merge_user = bodies[5]["messages"][0]["content"].is_string()
                                       ? bodies[5]["messages"][0]["content"].get<std::string>()
                                       : bodies[5]["messages"][0]["content"][0]["text"].get<std::string>();
    // The new answer takes the place of section 2 between the preserved ones, so the merge sees
    // document order and not the order in which the answers arrived.
    EXPECT_NE(merge_user.find("First.\n\n[Section 2/3: Part 2]\nSecond, whole.\n\n[Section 3/3"), std::string::npos)
        << merge_user;
    EXPECT_EQ(registrations("retry-1"), 0u);
}

TEST_F(BatchCommands, RetryRefusalsInTheirOrder)
{
    // A state that fits the document: one failed and two preserved indexes cover its three
    // sections once each. Each case below departs from it in one respect, so the refusal can be
    // tied to that change.
    batch::BatchRetryState base;
    base.ostrel_id = "summarize";
    base.content_hash = compute_content_hash(kThreeSections);
    base.chunk_target = 24000;
    base.failed = {1};
    base.preserved = {{0, {"Part 1"}, "First."}, {2, {"Part 3"}, "Third."}};
    base.token_ratio_permille = 1000;

    // Changes a copy, so the cases don't affect one another. Signing the result afterwards gives a
    // valid signature, and the command gets past that check to the one under test.
    const auto with = [&](auto change) {
        batch::BatchRetryState state = base;
        change(state);
        return state;
    };
    struct Case {
        const char* name;
        json token;
        std::string content;
        std::string refusal;
    };
    // Here the order is the other way round: the signature is made first and the list of failed
    // sections changed after it, so the two no longer agree.
    json tampered = signed_token(base);
    tampered["failed"] = json::array({0});
    // The last three cases differ in what their indexes add up to. Without its last preserved
    // entry the token covers two sections while the document has three. With failed 3 and
    // preserved 0 and 2 the count is three again, but valid indexes end at 2. With failed 0 and
    // preserved 0 and 2 the count and range fit, but 0 appears twice and 1 is absent.
    const Case cases[] = {
        {"unsigned", json(batch::to_json(base)), kThreeSections, std::string(batch::retry_error::kCannotRetry)},
        {"changed after signing", tampered, kThreeSections, std::string(batch::retry_error::kCannotRetry)},
        {"unknown recipe", signed_token(with([](auto& s) { s.ostrel_id = "nope"; })), kThreeSections, "Ostrel not found: nope"},
        {"playbook recipe without its part", signed_token(with([](auto& s) { s.ostrel_id = "playbook-check"; })),
         kThreeSections, std::string(batch::retry_error::kPlaybookCannotRetry)},
        {"document edited", signed_token(base), kThreeSections + "x", std::string(batch::retry_error::kDocumentChanged)},
        {"another target", signed_token(with([](auto& s) { s.chunk_target = 12000; })), kThreeSections,
         std::string(batch::retry_error::kContextWindowChanged)},
        {"another split", signed_token(with([](auto& s) { s.preserved.pop_back(); })), kThreeSections,
         std::string(batch::retry_error::kSplitChanged)},
        {"index out of range", signed_token(with([](auto& s) { s.failed = {3}; })), kThreeSections,
         "Cannot retry section 3: it is out of range for this document."},
        {"an index twice", signed_token(with([](auto& s) { s.failed = {0}; })), kThreeSections,
         std::string(batch::retry_error::kCannotRetry)},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(refused("retry_ostrel_batch", retry_args(each.token, each.content)), each.refusal);
        EXPECT_EQ(registrations("retry-1"), 0u);
    }
    // No answer was scripted: each refusal must come before the first model call.
    EXPECT_EQ(cloud.request_count(), 0u);
}

TEST_F(BatchCommands, ACancelBetweenTwoCallsEndsTheRunWithoutAMerge)
{
    cloud.script("POST", kCloudRoute, {cloud_answer("First.")});
    std::vector<testing::Answer> cancels;
    // The cancel is sent from inside the first request, while the run waits for its answer. The
    // vector keeps the cancel's answer and also makes sure that it is sent once, should further
    // requests arrive.
    cloud.on_request([&](const fakes::RecordedRequest&) {
        if (cancels.empty())
            cancels.push_back(call("cancel_ostrel_batch", {{"executionId", "run-1"}}));
    });
    testing::LogCapture log;
    const json result = ok("execute_ostrel_batch", run_args("summarize", kThreeSections));
    // The first section was answered, yet the content is empty: a cancelled run returns no partial
    // text. The sections not reached are not listed as failed, and no retry token is given.
    EXPECT_EQ(result.dump(), R"({"cancelled":true,"content":"","cut_off":false,"failed_sections":[],"output_type":"text"})");
    EXPECT_EQ(cloud.request_count(), 1u);
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_TRUE(cancels[0].ok);
    EXPECT_TRUE(cancels[0].value.is_null());
    EXPECT_TRUE(log.contains("ostrel_lib::commands::ostrels: cancel_ostrel_batch: run-1"));
    EXPECT_EQ(registrations("run-1"), 0u);
    // A cancel for an id that has no run is answered like a successful one, with null, so the page
    // need not know whether the run has already ended.
    EXPECT_TRUE(ok("cancel_ostrel_batch", {{"executionId", "nothing-runs"}}).is_null());
}

TEST_F(BatchCommands, ARiskAssessmentUsesPassZeroAndMarksMissingClausesUnchecked)
{
    // Two sections, the first under the heading "Definitions", which appears again in the expected
    // summary.
    const std::string contract = document(2, 30000, "Definitions");
    const std::string section_answer =
        R"({"overall_status":"yellow","summary":"Some risk.","assessments":[],"missing_clauses":["Audit"]})";
    // The answers are used in this order: the Pass 0 digest, then the two sections. No fourth
    // answer is needed, since the assessments are merged without a model call.
    cloud.script("POST", kCloudRoute,
                 {cloud_answer("Buyer: ACME Ltd."), cloud_answer(section_answer),
                  cloud_answer(R"({"overall_status":"red","missing_clauses":[]})")});
    const json result = ok("execute_ostrel_batch", run_args("risk-assessment", contract));
    // Yellow and red merge to red, the worse of the two. The summary is prefixed with its
    // section's heading, and the second answer, which has none, adds nothing. The clause "Audit"
    // that one section reported missing is dropped and the check marked as skipped, because a
    // section alone can't show what the whole document lacks.
    EXPECT_EQ(result["content"], R"({"assessments":[],"missing_check":"skipped","overall_status":"red","summary":"«Definitions»: Some risk."})");
    EXPECT_EQ(result["failed_sections"], json::array());

    const auto bodies = cloud_bodies();
    ASSERT_EQ(bodies.size(), 3u);
    EXPECT_EQ(bodies[0]["max_tokens"], 1500);
    // Both section calls carry the digest in a system block marked for caching. The system prompt
    // has to be a list of blocks here, because a plain string has no place for cache_control.
    for (std::size_t idx : {1u, 2u}) {
        ASSERT_TRUE(bodies[idx]["system"].is_array()) << bodies[idx]["system"];
        const std::string system = bodies[idx]["system"][0]["text"];
        EXPECT_NE(system.find("Buyer: ACME Ltd."), std::string::npos);
        EXPECT_EQ(bodies[idx]["system"][0]["cache_control"]["type"], "ephemeral");
    }
}

TEST_F(BatchCommands, APassZeroAnswerCutOffLeavesTheRunWithoutASharedHead)
{
    const std::string contract = document(2, 30000, "Definitions");
    // The half-finished digest "Buyer: AC" ends with "max_tokens". The two section answers leave
    // out the summary and the lists, and the merge fills in empty ones.
    cloud.script("POST", kCloudRoute,
                 {cloud_answer("Buyer: AC", "max_tokens"), cloud_answer(R"({"overall_status":"green"})"),
                  cloud_answer(R"({"overall_status":"green"})")});
    testing::LogCapture log;
    const json result = ok("execute_ostrel_batch", run_args("risk-assessment", contract));
    EXPECT_EQ(result["content"], R"({"assessments":[],"missing_check":"skipped","overall_status":"green","summary":""})");
    EXPECT_TRUE(log.contains("[batch] Pass 0 digest cut off at the output limit; continuing without it"));
    const auto bodies = cloud_bodies();
    ASSERT_EQ(bodies.size(), 3u);
    // Without a digest the system prompt goes back to a plain string. The next check makes sure
    // that the cut-off text did not slip into it.
    EXPECT_TRUE(bodies[1]["system"].is_string());
    EXPECT_EQ(bodies[1]["system"].get<std::string>().find("Buyer: AC"), std::string::npos);
}

TEST_F(BatchCommands, APlaybookCheckOfManyPositionsAndItsRetryOnAnotherEngine)
{
    std::string playbook_text = "# Playbook: Supply\n";
    for (int position = 1; position <= 25; ++position)
        playbook_text += "## Position " + std::to_string(position) + "\n- Preferred: Term " + std::to_string(position) + "\n";
    const auto playbook_path = home.write("workspace/supply.playbook.md", playbook_text);
    // The hash is taken from the loaded file, since approval is given for a path together with a
    // hash. The same value is expected in the retry token later.
    const std::string hash = trust::load_playbook_file(playbook_path.string())->hash;

    // The same arguments are used three times: without a playbook path, with a path that is not
    // approved, and after approval. The first two are refused.
    json args = run_args("playbook-check", "## Terms\n\nTerm 1 applies. Term 2 is replaced.\n");
    EXPECT_EQ(refused("execute_ostrel_batch", args), "Choose a playbook to run Playbook Check.");
    args["context"]["playbook_path"] = playbook_path.string();
    EXPECT_FALSE(refused("execute_ostrel_batch", args).empty()); // not approved yet
    ASSERT_TRUE(trust::approve_playbook_file(playbook_path.string(), hash, *trust_registry));

    // One call: on the cloud all 25 positions are one group. Two are answered, so the call is
    // partial and its section failed.
    cloud.script("POST", kCloudRoute,
                 {cloud_answer(R"({"findings":[{"position":"p01","verdict":"meets_preferred","quote":"Term 1 applies.","reason":"ok"},)"
                               R"({"position":"p02","verdict":"meets_neither","quote":"Term 2 is replaced.","reason":"no"}]})")});
    const json result = ok("execute_ostrel_batch", args);
    EXPECT_EQ(result["output_type"], "playbook_verdicts");
    EXPECT_EQ(result["failed_sections"], json::array({0}));
    const json content = json::parse(result["content"].get<std::string>());
    EXPECT_EQ(content["positions"].size(), 25u);
    // Three outcomes from one answer: p01 has a finding, p02 "meets_neither" becomes the verdict
    // "deviation", and p03, which the model left out, is "incomplete". Position ids count from 1
    // and the list from 0.
    EXPECT_EQ(content["positions"][0]["outcome"], "evidence");
    EXPECT_EQ(content["positions"][1]["evidence"][0]["verdict"], "deviation");
    EXPECT_EQ(content["positions"][2]["outcome"], "incomplete");
    EXPECT_EQ(content["document_hash"], compute_content_hash(args["context"]["content"].get<std::string>()));
    ASSERT_TRUE(result.contains("retry"));
    EXPECT_EQ(result["retry"]["playbook"]["group_size"], 25);
    EXPECT_EQ(result["retry"]["playbook"]["hash"], hash);
    const auto bodies = cloud_bodies();
    ASSERT_EQ(bodies.size(), 1u);
    // The output limit grows with the group: 400 plus 180 for each position, 4900 for 25.
    EXPECT_EQ(bodies[0]["max_tokens"], 400 + 180 * 25);
    EXPECT_EQ(registrations("run-1"), 0u);

    // The local engine groups 25 positions as 13 and 12.
    start_local_engines();
    // The token records groups of 25, which the local engine would not form, so its failed index
    // would point to a different call. The request count below shows that the cloud was not asked
    // either.
    EXPECT_EQ(refused("retry_ostrel_batch", retry_args(result["retry"], args["context"]["content"], "local")),
              batch::retry_error::kGroupedDifferently);
    EXPECT_EQ(registrations("retry-1"), 0u);
    EXPECT_EQ(cloud.request_count(), 1u);

    // On the cloud the retry runs the failed section again, with the same grouping.
    cloud.script("POST", kCloudRoute, {cloud_answer(R"({"findings":[]})")});
    // The token holds the playbook's hash and group size; the path is sent again in the context.
    json retry = retry_args(result["retry"], args["context"]["content"]);
    retry["context"]["playbook_path"] = playbook_path.string();
    const json retried = ok("retry_ostrel_batch", retry);
    // An answer without findings leaves the positions open, so the same section fails again. The
    // command still succeeds, and the verdicts need no merge call: one request for the run and one
    // for the retry.
    EXPECT_EQ(retried["failed_sections"], json::array({0}));
    EXPECT_EQ(cloud.request_count(), 2u);
}

TEST_F(BatchCommands, TwoRunsUnderOneExecutionIdEachKeepTheirOwnFlag)
{
    // One scripted answer serves all three requests of this test.
    cloud.script("POST", kCloudRoute, {cloud_answer("Answer.")});
    // While the long run's first call is at the proxy, a short run under the same id runs to its
    // end; a cancel after that must still reach the long run.
    std::future<testing::Answer> short_run;
    testing::Answer cancel;
    // The short run's own requests enter the same hook, on other threads. The atomic exchange lets
    // the first request alone start it; otherwise each run would start another.
    std::atomic<bool> started{false};
    cloud.on_request([&](const fakes::RecordedRequest&) {
        if (started.exchange(true))
            return;
        short_run = std::async(std::launch::async, [&] {
            return call("execute_ostrel_batch", run_args("summarize", "A short text.", "same"));
        });
        // Waiting first puts the cancel after the short run's end, when its registration is gone.
        // If that clean-up removed everything under the id, the cancel would miss the long run.
        short_run.wait();
        cancel = call("cancel_ostrel_batch", {{"executionId", "same"}});
    });
    const json long_result = ok("execute_ostrel_batch", run_args("summarize", kThreeSections, "same"));
    ASSERT_TRUE(short_run.valid());
    const auto short_answer = short_run.get();
    ASSERT_TRUE(short_answer.ok) << short_answer.value;
    EXPECT_EQ(short_answer.value["cancelled"], false);
    EXPECT_EQ(long_result["cancelled"], true);
    EXPECT_TRUE(cancel.ok);
    // The long run's first call, the short run's section call and its merge.
    EXPECT_EQ(cloud.request_count(), 3u);
    EXPECT_EQ(registrations("same"), 0u);
}

TEST_F(BatchCommands, ASmokeRunOfTwoSectionsOnTheLocalEngine)
{
    start_local_engines(true);
    const std::string sentence = "The parties agree to the terms set out in this section. ";
    std::string sample;
    // The estimate is given the same sentence that document() repeats, so its target suits the
    // text built from it.
    while (sample.size() < 8000)
        sample += sentence;
    // The section target for text like this, so that each of two parts fits one section.
    const json estimate = ok("estimate_ostrel_execution", {{"ostrelId", "summarize"},
                                                          {"contentBytes", sample.size()},
                                                          {"provider", "local"},
                                                          {"stepsCount", 1},
                                                          {"contentSample", sample}});
    ASSERT_EQ(estimate["execution_available"], true) << estimate;
    // A target of 1000 tokens gives parts of 2400 bytes. Multiplying before dividing keeps the
    // integer rounding below one byte.
    const std::size_t part_bytes = estimate["chunk_target_tokens"].get<std::size_t>() * 4 * 6 / 10;

    json args = run_args("summarize", document(2, part_bytes));
    args["provider"] = "local";
    // The model that ends its answers says one sentence to each section and to the merge.
    const json answer = ok("execute_ostrel_batch", args);
    EXPECT_EQ(answer["output_type"], "text");
    EXPECT_EQ(answer["content"], testing::kTinyEndingAnswer);
    EXPECT_EQ(answer["cut_off"], false);
    EXPECT_EQ(answer["failed_sections"], json::array());
    std::vector<std::string> lines;
    // Other events may reach the sink while the local engine works, so only the batch events are
    // compared.
    for (const auto& line : events->taken())
        if (line.starts_with("ostrels:batch_"))
            lines.push_back(line);
    // The answer is pasted into the JSON as it stands, which works as long as it has no character
    // that JSON escapes.
    const std::string raw = std::string(R"(,"raw":")") + testing::kTinyEndingAnswer + R"("})";
    EXPECT_EQ(lines, (std::vector<std::string>{
                         R"(ostrels:batch_progress {"execution_id":"run-1","index":0,"total":2})",
                         R"(ostrels:batch_chunk_result {"execution_id":"run-1","index":0,"total":2)" + raw,
                         R"(ostrels:batch_progress {"execution_id":"run-1","index":1,"total":2})",
                         R"(ostrels:batch_chunk_result {"execution_id":"run-1","index":1,"total":2)" + raw,
                     }));
    EXPECT_EQ(cloud.request_count(), 0u);
}

} // namespace
} // namespace ostrel
