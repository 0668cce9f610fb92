// The checks of a retry, in their order: each case spoils one thing of a valid signed token (or
// of what the retry finds now) and expects that check's sentence, with no later check reached.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filesystem/document_hash.hpp"
#include "ostrels/batch/retry_checks.hpp"

namespace ostrel::batch {
namespace {

// Splits into three sections, A, B and C, with indices 0 to 2. The tokens below are built for
// exactly that split.
constexpr std::string_view kDocument = "## A\nFirst part.\n## B\nSecond part.\n## C\nThird part.\n";
constexpr std::uint32_t kTarget = 5; // one section per heading
constexpr std::string_view kPlaybookHash = "sha256:1111111111111111111111111111111111111111111111111111111111111111";

// A fixed key marked usable, so that the same key can both sign a token and check it without
// touching the disk.
RetryTokenKey test_key()
{
    RetryTokenKey key;
    key.bytes.fill(42);
    key.usable = true;
    return key;
}

// A token that passes each check as long as World keeps its defaults. Section 1 (B) is the failed
// one, 0 and 2 are kept, so the two lists together name each of the three sections once; the cases
// break that rule in different ways.
BatchRetryState valid_token()
{
    BatchRetryState token;
    token.ostrel_id = "summarize";
    token.content_hash = compute_content_hash(kDocument);
    token.chunk_target = kTarget;
    token.failed = {1};
    token.preserved = {{0, {"A"}, "a"}, {2, {"C"}, "c"}};
    token.token_ratio_permille = 1000;
    return token;
}

// What the retry finds now, with a log of the steps reached.
struct World {
    // The defaults agree with valid_token, and the hash and group size with make_playbook_check. A
    // case therefore has to change only the one thing it is about.
    std::string document{kDocument};
    OutputType output_type = OutputType::Text;
    // Held as a Result so that a case can make the lookup itself fail, and not only return another
    // hash.
    Result<std::string> playbook_hash = std::string(kPlaybookHash);
    std::uint64_t group_size = 15;
    Result<std::uint32_t> target = kTarget;
    std::vector<std::string> steps;
    std::uint32_t ratio_seen = 0;

    // The callbacks capture this, so the World has to stay alive and in place while the inputs are
    // in use. Each one writes its step before it returns, so a step that fails is still in the
    // log.
    RetryInputs inputs()
    {
        return {document,
                [this](const std::string& id) -> Result<OutputType> {
                    // Logged before the id is looked at: the case with the id "gone" expects
                    // "recipe" in its steps although the lookup fails.
                    steps.push_back("recipe");
                    if (id != "summarize" && id != "playbook-check")
                        return fail("Ostrel not found: ", id);
                    return output_type;
                },
                [this](const std::string&) {
                    steps.push_back("playbook");
                    return playbook_hash;
                },
                [this] {
                    steps.push_back("groups");
                    return group_size;
                },
                [this](std::uint32_t ratio) {
                    steps.push_back("target");
                    // Kept for the ratio test, which needs to see the value after the checks have
                    // put it within its bounds.
                    ratio_seen = ratio;
                    return target;
                }};
    }
};

// One row of the table: spoil changes the token or the world, then the message and the exact list
// of steps are compared.
struct CheckCase {
    std::string name;
    std::function<void(BatchRetryState&, World&)> spoil;
    std::string message; // empty: the checks pass
    std::vector<std::string> steps;
    // False leaves the token without a signature. It comes last with a default so that the other
    // rows need not mention it.
    bool sign = true;
};

// Changes token and world together: the id, the playbook part and the output type have to agree,
// or the token would fail for a reason other than the one a case is about. Cases call it first and
// spoil afterwards.
void make_playbook_check(BatchRetryState& token, World& world)
{
    token.ostrel_id = "playbook-check";
    token.playbook = PlaybookRetry{"/w/p.playbook.md", std::string(kPlaybookHash), 15};
    world.output_type = OutputType::PlaybookVerdicts;
}

TEST(RetryChecks, EachCheckInItsOrderWithItsSentence)
{
    const std::string cannot = std::string(retry_error::kCannotRetry);
    // Only the callbacks leave a step. The checks of the document and of the split leave none, so
    // their place shows in what was logged before them: a changed document stops after "recipe", a
    // different split only after "target".
    const std::vector<std::string> all = {"recipe", "target"};
    const std::vector<std::string> all_playbook = {"recipe", "playbook", "groups", "target"};
    // In the last four cases failed and kept entries still add up to three, the number of
    // sections: {1, 1} with {0}, or {1} with {0, 7}. That takes them past the case where the split
    // differs, whose lists add up to two, and on to the checks of the single indices. Index 3 is
    // the first one out of range, since the sections end at 2.
    const CheckCase cases[] = {
        {"a valid token", [](BatchRetryState&, World&) {}, "", all},
        {"a valid Playbook Check token", make_playbook_check, "", all_playbook},
        {"no signature", [](BatchRetryState&, World&) {}, cannot, {}, false},
        {"the recipe is gone", [](BatchRetryState& t, World&) { t.ostrel_id = "gone"; }, "Ostrel not found: gone",
         {"recipe"}},
        {"a Playbook Check token without its playbook part",
         [](BatchRetryState& t, World& w) {
             make_playbook_check(t, w);
             t.playbook.reset();
         },
         std::string(retry_error::kPlaybookCannotRetry), {"recipe"}},
        {"the playbook is not approved",
         [](BatchRetryState& t, World& w) {
             make_playbook_check(t, w);
             w.playbook_hash = fail("This playbook is not approved.");
         },
         "This playbook is not approved.", {"recipe", "playbook"}},
        {"the playbook changed",
         [](BatchRetryState& t, World& w) {
             make_playbook_check(t, w);
             w.playbook_hash = std::string("sha256:") + std::string(64, '2');
         },
         std::string(retry_error::kPlaybookChanged), {"recipe", "playbook"}},
        {"the positions are grouped differently",
         [](BatchRetryState& t, World& w) {
             make_playbook_check(t, w);
             w.group_size = 30;
         },
         std::string(retry_error::kGroupedDifferently), {"recipe", "playbook", "groups"}},
        {"the document changed", [](BatchRetryState&, World& w) { w.document[6] = 'f'; },
         std::string(retry_error::kDocumentChanged), {"recipe"}},
        {"the target changed", [](BatchRetryState&, World& w) { w.target = 6; },
         std::string(retry_error::kContextWindowChanged), all},
        {"no target can be worked out",
         [](BatchRetryState&, World& w) { w.target = fail("The local model's context window is too small."); },
         "The local model's context window is too small.", all},
        {"the document splits differently", [](BatchRetryState& t, World&) { t.preserved.pop_back(); },
         std::string(retry_error::kSplitChanged), all},
        {"a failed index equal to the number of sections",
         [](BatchRetryState& t, World&) {
             t.failed = {3};
             t.preserved = {{0, {}, "a"}, {1, {}, "b"}};
         },
         "Cannot retry section 3: it is out of range for this document.", all},
        {"a section failed twice and another never run",
         [](BatchRetryState& t, World&) { t.failed = {1, 1}; t.preserved = {{0, {}, "a"}}; }, cannot, all},
        {"a section both failed and kept",
         [](BatchRetryState& t, World&) { t.preserved = {{0, {}, "a"}, {1, {}, "b"}}; }, cannot, all},
        {"a kept index out of range",
         [](BatchRetryState& t, World&) { t.preserved = {{0, {}, "a"}, {7, {}, "c"}}; }, cannot, all},
    };
    const RetryTokenKey key = test_key();
    for (const CheckCase& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        BatchRetryState token = valid_token();
        World world;
        test_case.spoil(token, world);
        // Signing comes after spoiling, so the signature fits the spoiled token. The other way
        // round, changes to the token would be stopped by the signature check and the later checks
        // would not be reached.
        if (test_case.sign)
            sign_retry_state(token, key);
        auto checked = check_batch_retry(token, key, world.inputs());
        if (test_case.message.empty()) {
            ASSERT_TRUE(checked) << checked.error().message();
            EXPECT_EQ(checked->sections.size(), 3u);
            // The middle section is the one the token lists as failed; its heading shows that
            // index 1 of the new split is still B.
            EXPECT_EQ(checked->sections[1].heading_path, std::vector<std::string>{"B"});
        } else {
            // Stops this test before error() is read from a result that succeeded.
            ASSERT_FALSE(checked);
            EXPECT_EQ(checked.error().message(), test_case.message);
        }
        // Compared for passing and failing cases alike. A check moved to an earlier or later place
        // shows up here even when the message stays the same.
        EXPECT_EQ(world.steps, test_case.steps);
    }
}

// The ratio is held between 1000 and 4000, and an absent one counts as 1000: 999 is raised to
// 1000, 1700 stays, 4001 is lowered to 4000. A ratio out of bounds is adjusted and does not make
// the retry fail.
TEST(RetryChecks, TheTargetIsWorkedOutWithTheTokensRatioWithinItsBounds)
{
    const std::pair<std::optional<std::uint32_t>, std::uint32_t> cases[] = {
        {std::nullopt, 1000}, {0, 1000}, {999, 1000}, {1700, 1700}, {4000, 4000}, {4001, 4000},
    };
    const RetryTokenKey key = test_key();
    for (const auto& [ratio, used] : cases) {
        BatchRetryState token = valid_token();
        // Set before signing, so that the signature is made over the token that is checked.
        token.token_ratio_permille = ratio;
        sign_retry_state(token, key);
        World world;
        auto checked = check_batch_retry(token, key, world.inputs());
        ASSERT_TRUE(checked) << checked.error().message();
        // The adjusted ratio has to reach both places: the callback that works out the target and
        // the result handed back to the caller.
        EXPECT_EQ(world.ratio_seen, used);
        EXPECT_EQ(checked->token_ratio_permille, used);
    }
}

} // namespace
} // namespace ostrel::batch
