// Rewrite suggestions against the loopback fake of the cloud proxy: how answers are read, the
// request that is sent, and the refusals that come before anything is sent.

#include "playbook/remediation.hpp"

#include <gtest/gtest.h>

#include "support/log_capture.hpp"
#include "support/model_call_app.hpp"

namespace ostrel::playbook {
namespace {

using fakes::ScriptedReply;
using testing::cloud_answer;
using testing::kCloudRoute;

// Runs rewrite suggestions through the scripted cloud fake and checks both ends of the call. Each
// test scripts a reply for the cloud route, calls suggest with a flagged passage, and then looks
// at the variants or the error, the captured log, or the request bodies the fake recorded. The
// passage built here has no playbook fields, so a test adds just the ones it is about.
RemediationInput flagged(std::string passage = "The term is ten years.")
{
    return RemediationInput{std::move(passage), "Too long", "red", "term", "high", std::nullopt, std::nullopt};
}

class Remediation : public testing::ModelCallTest {
protected:
    // Fixes the provider to Cloud and supplies a token by default. A test that wants the
    // missing-token path passes std::nullopt explicitly.
    Result<std::vector<RemediationVariant>> suggest(const RemediationInput& input,
                                                    std::optional<std::string> token = std::string("token-1"))
    {
        return suggest_remediations(*app, *database, *prompt_registry, providers::ProviderType::Cloud, token, input);
    }
};

TEST_F(Remediation, AnswersAreReadLenientlyButStrictlyAsAnArray)
{
    // The second item carries an unknown key, which must neither cause a refusal nor show up in
    // the output.
    const std::string three = R"([{"text":"A","rationale":"a"},{"text":"B","rationale":"b","extra":1},{"text":"C","rationale":"c"}])";
    // An empty `texts` switches a case to the refusal branch, where `refusal` is compared;
    // otherwise `refusal` is ignored and `warned` counts.
    struct Case {
        const char* name;
        std::string answer;
        std::vector<std::string> texts; // empty: refused
        std::string refusal;
        bool warned = false;
    };
    const std::string invalid = "Model did not return valid remediation suggestions";
    // Text around the array is tolerated when a sentence comes first, even with "Good luck."
    // behind it. An answer that opens with the array and then goes on with a sentence containing
    // `[1]` is refused. Of five variants the first three are kept, while one malformed item spoils
    // the whole answer, unlike a blank text, which is just dropped.
    const Case cases[] = {
        {"a bare array", three, {"A", "B", "C"}, {}},
        {"a fence with an info string", "```json\n" + three + "\n```", {"A", "B", "C"}, {}},
        {"a sentence before the array", "Here you are: " + three + " Good luck.", {"A", "B", "C"}, {}},
        {"a sentence after a leading array", three + " Hope this helps [1].", {}, invalid},
        {"five variants", R"([{"text":"1","rationale":""},{"text":"2","rationale":""},{"text":"3","rationale":""},)"
                          R"({"text":"4","rationale":""},{"text":"5","rationale":""}])",
         {"1", "2", "3"}, {}},
        {"one blank text", R"([{"text":"A","rationale":"a"},{"text":"   ","rationale":"b"},{"text":" C ","rationale":"c"}])",
         {"A", " C "}, {}, true},
        {"no rationale", R"([{"text":"A"}])", {}, invalid},
        {"an item that is no object", R"([{"text":"A","rationale":"a"}, "B"])", {}, invalid},
        {"a text given twice", R"([{"text":"A","text":"B","rationale":"a"}])", {}, invalid},
        {"an object, not an array", R"({"text":"A","rationale":"a"})", {}, invalid},
        {"an empty answer", "", {}, invalid},
        {"only blank texts", R"([{"text":"","rationale":"a"},{"text":"\n","rationale":"b"}])", {},
         "Model returned no usable remediation suggestions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cloud.script("POST", kCloudRoute, {cloud_answer(c.answer)});
        // Made anew in each round, so that the warning is looked for in the log of the case at
        // hand.
        testing::LogCapture log;
        auto variants = suggest(flagged());
        // A refused result holds no variants, so the case has to end here before anything
        // dereferences it.
        if (c.texts.empty()) {
            ASSERT_FALSE(variants);
            EXPECT_EQ(variants.error().message(), c.refusal);
            continue;
        }
        ASSERT_TRUE(variants) << variants.error().message();
        std::vector<std::string> texts;
        for (const RemediationVariant& variant : *variants)
            texts.push_back(variant.text);
        // The text " C " is expected with its spaces: whitespace matters for deciding that a text
        // is blank, but a kept text is not trimmed.
        EXPECT_EQ(texts, c.texts);
        // Checked in both directions. Three texts with one blank leave two, which gives "got 2";
        // five cut down to three must not produce this line.
        EXPECT_EQ(log.contains("ostrel_lib::commands::remediation: [remediate_fragment] expected 3 variants, got 2"),
                  c.warned);
    }
    cloud.script("POST", kCloudRoute, {cloud_answer(three)});
    // Pins the key order, text before rationale, and shows that `extra` from the second item is
    // not carried along.
    EXPECT_EQ(to_json(*suggest(flagged())).dump(),
              R"([{"text":"A","rationale":"a"},{"text":"B","rationale":"b"},{"text":"C","rationale":"c"}])");
}

TEST_F(Remediation, TheRequestCarriesThePromptAndOnlyThePresentPlaybookFields)
{
    // The one scripted reply has to serve all three calls below. It holds a single variant, which
    // is still a success although three are asked for.
    cloud.script("POST", kCloudRoute, {cloud_answer(R"([{"text":"A","rationale":"a"}])")});
    RemediationInput with_position = flagged("Clause \"nine\".");
    with_position.preferred = "At most five years.";
    // The order of the calls fixes the body indexes used later: 0 has a preferred position only, 1
    // has no playbook field, 2 has both the preferred position and the model wording.
    ASSERT_TRUE(suggest(with_position));
    ASSERT_TRUE(suggest(flagged()));
    with_position.model_wording = "The term is five years.";
    ASSERT_TRUE(suggest(with_position));

    const auto bodies = cloud_bodies();
    // Must stop the test on a mismatch, because the bodies are indexed right after.
    ASSERT_EQ(bodies.size(), 3u);
    const auto& body = bodies[0];
    EXPECT_EQ(body["model_mode"], "quality");
    EXPECT_EQ(body["max_tokens"], 2048);
    // The request names a mode and no concrete model, and does not ask for a response format; the
    // reader therefore has to cope with free text around the array.
    EXPECT_FALSE(body.contains("model"));
    EXPECT_FALSE(body.contains("response_format"));
    EXPECT_TRUE(body["system"].get<std::string>().starts_with("You are a document remediation assistant"));
    ASSERT_EQ(body["messages"].size(), 1u);
    EXPECT_EQ(body["messages"][0]["role"], "user");
    const auto user = [&](std::size_t body_idx) { return bodies[body_idx]["messages"][0]["content"].get<std::string>(); };
    // The quotes inside the passage must arrive as typed, not as HTML entities.
    EXPECT_NE(user(0).find("Flagged fragment:\n\"\"\"\nClause \"nine\".\n\"\"\""), std::string::npos) << user(0);
    EXPECT_NE(user(0).find("- preferred position: At most five years."), std::string::npos);
    // An unset field must not leave its label behind, and with neither field set the playbook part
    // disappears altogether, as the check on body 1 shows.
    EXPECT_EQ(user(0).find("model wording"), std::string::npos);
    EXPECT_EQ(user(1).find("playbook position"), std::string::npos) << user(1);
    EXPECT_NE(user(2).find("\"\"\"\nThe term is five years.\n\"\"\""), std::string::npos) << user(2);

    // Unset optionals are left out of the template data rather than set to null. The ordered JSON
    // type keeps insertion order, which makes the comparison with a literal dump possible.
    const nlohmann::ordered_json data = remediation_template_data(flagged());
    EXPECT_EQ(data.dump(), R"({"anchored_text":"The term is ten years.","comment":"Too long","status":"red",)"
                           R"("category":"term","severity":"high"})");
}

TEST_F(Remediation, RefusalsBeforeAndAfterTheModel)
{
    struct Case {
        const char* name;
        RemediationInput input;
        std::optional<std::string> token;
        // The number of replies is also the number of requests the case is expected to cause.
        std::vector<ScriptedReply> replies; // none: nothing may be sent
        std::string refusal;
    };
    // The blank passage comes without a token as well, so its message proves that the passage is
    // checked before the token. The first cut-off answer is a complete, valid array and is refused
    // all the same: the stop reason decides, not whether the text can be read. The second is a
    // lone bracket and must give the length message, not the one for invalid suggestions.
    const Case cases[] = {
        {"a blank passage", flagged(" \n\t "), std::nullopt, {}, "Cannot remediate an empty fragment"},
        {"cloud without a token", flagged(), std::nullopt, {}, "Cloud mode requires authentication token"},
        {"cut at the output limit", flagged(), "token-1", {cloud_answer(R"([{"text":"A","rationale":"a"}])", "max_tokens")},
         "The suggested fix was cut off at the length limit. Try again."},
        {"cut at the context limit", flagged(), "token-1", {cloud_answer("[", "model_context_window_exceeded")},
         "The suggested fix was cut off at the length limit. Try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake's counter keeps running across cases, so only the difference belongs to this
        // one.
        const std::size_t before = cloud.request_count();
        // A reply is scripted even when none should be needed, so a request sent by mistake gets
        // an answer and is then caught by the message and the count.
        cloud.script("POST", kCloudRoute, c.replies.empty() ? std::vector<ScriptedReply>{cloud_answer("unexpected")} : c.replies);
        auto variants = suggest(c.input, c.token);
        ASSERT_FALSE(variants);
        EXPECT_EQ(variants.error().message(), c.refusal);
        EXPECT_EQ(cloud.request_count() - before, c.replies.size());
    }
}

} // namespace
} // namespace ostrel::playbook
