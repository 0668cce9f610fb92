// The page's direct model calls: chat against the loopback fake of the cloud proxy and against
// the local engine on the tiny model, the structured-output format of the local route, and the
// refusals of embed.

#include "commands/llm.hpp"

#include <gtest/gtest.h>

#include "ostrels/output_schema.hpp"
#include "support/model_call_app.hpp"

namespace ostrel {
namespace {

using nlohmann::json;
using testing::cloud_answer;
using testing::kCloudRoute;

// Runs the chat and embed commands and checks both what the page is told and what reached the fake
// cloud. A cloud test scripts the reply first, makes the call, then reads the recorded requests
// back; a test that needs the local engine calls start_local_engines before its first command. The
// test of the structured-output format goes round the commands and calls local_response_format
// directly with the recipe registry.
class LlmCommands : public testing::ModelCallTest {};

TEST_F(LlmCommands, ChatAnswersWithTheCloudsCompletion)
{
    // Scripted before the call, since the chat command sends its request while it is being
    // answered.
    cloud.script("POST", kCloudRoute, {cloud_answer("Hello from the fake.")});
    const json request = {{"messages", {{{"role", "user"}, {"content", "hi"}}}},
                          {"system", "Be brief."},
                          {"max_tokens", 50},
                          {"client_protocol", "ignored"}};
    // The outputType here and client_protocol in the request must not get the call refused or
    // change the shape of the answer.
    const json answer = ok("chat", {{"provider", "Cloud"}, {"request", request}, {"outputType", "traffic_light"},
                                    {"authToken", "token-1"}});
    // The whole object is compared, so an added or missing key fails too; the order of the keys
    // does not matter.
    EXPECT_EQ(answer, json::parse(R"({"content":"Hello from the fake.","model":"claude-test",)"
                                  R"("usage":{"input_tokens":12,"output_tokens":5},"stop_reason":"end_turn"})"));
    const auto bodies = cloud_bodies();
    // ASSERT, because bodies[0] below would read past the end of an empty vector.
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0]["messages"][0]["content"], "hi");
    EXPECT_EQ(bodies[0]["system"], "Be brief.");
    EXPECT_EQ(bodies[0]["max_tokens"], 50);
    EXPECT_EQ(cloud.requests()[0].header("Authorization"), "Bearer token-1");
}

TEST_F(LlmCommands, RefusalsBeforeAnyRequest)
{
    start_local_engines();
    const json request = {{"messages", {{{"role", "user"}, {"content", "hi"}}}}};
    EXPECT_EQ(refused("chat", {{"provider", "Cloud"}, {"request", request}}), "Cloud mode requires authentication token");
    // An empty token is refused with the same text as an absent one.
    EXPECT_EQ(refused("chat", {{"provider", "Cloud"}, {"request", request}, {"authToken", ""}}),
              "Cloud mode requires authentication token");
    // Only the prefix is compared; the detail after the colon is left free.
    EXPECT_TRUE(refused("chat", {{"provider", "Local"}, {"request", {{"system", "no messages"}}}})
                    .starts_with("invalid args `request` for command `chat`: "));
    const json texts = {{"input", {"a", "b"}}};
    EXPECT_EQ(refused("embed", {{"provider", "Local"}, {"request", texts}}),
              "LlamaServerEngine does not serve embeddings; use the embedding sidecar");
    EXPECT_EQ(refused("embed", {{"provider", "Cloud"}, {"request", texts}}), "Cloud mode requires authentication token");
    // Checked last, so that it covers the cloud refusals of both chat and embed above.
    EXPECT_EQ(cloud.request_count(), 0u);
}

TEST_F(LlmCommands, TheLocalFormatFollowsTheOutputTypeAndTheRecipe)
{
    // Dumping and parsing again gives a plain json value, the same form the formats in the loop
    // are brought into before they are compared.
    const auto plain_light = json::parse(response_format_for_output(OutputType::TrafficLight, std::nullopt)->dump());
    struct Case {
        OutputType type;
        std::optional<std::string> recipe;
        bool missing_clauses; // the extended traffic-light schema
        // No value means that no format may be returned. The missing_clauses row is the exception:
        // the loop continues before it reads this field.
        std::optional<json> expected;
    };
    // The output type decides first: "risk-assessment" extends the schema under TrafficLight but
    // yields no format at all under Text.
    const Case cases[] = {
        {OutputType::Text, std::nullopt, false, std::nullopt},
        {OutputType::Text, "risk-assessment", false, std::nullopt},
        {OutputType::Json, std::nullopt, false, json{{"type", "json_object"}}},
        {OutputType::TrafficLight, std::nullopt, false, plain_light},
        // A traffic-light recipe that asks for missing clauses; one of another type; no recipe.
        {OutputType::TrafficLight, "risk-assessment", true, std::nullopt},
        {OutputType::TrafficLight, "summarize", false, plain_light},
        {OutputType::TrafficLight, "no-such-recipe", false, plain_light},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(output_type_name(c.type)) + " " + c.recipe.value_or("-"));
        const auto format = local_response_format(c.type, c.recipe, *recipe_registry);
        if (c.missing_clauses) {
            ASSERT_TRUE(format);
            // Searched for in the text, so the test does not depend on where in the schema the
            // clauses stand.
            EXPECT_NE(format->dump().find("missing_clauses"), std::string::npos);
            EXPECT_EQ((*format)["json_schema"]["name"], "traffic_light");
            continue;
        }
        // ASSERT makes both sides agree on presence, so *c.expected below is read only when it
        // holds a value.
        ASSERT_EQ(format.has_value(), c.expected.has_value());
        if (format) {
            EXPECT_EQ(json::parse(format->dump()), *c.expected);
        }
    }
}

TEST_F(LlmCommands, ChatRunsOnTheLocalEngine)
{
    start_local_engines();
    const json request = {{"messages", {{{"role", "user"}, {"content", "Say something."}}}},
                          {"model", "tiny-chat"},
                          {"max_tokens", 8},
                          {"temperature", 0.0},
                          {"response_format", {{"type", "json_object"}}}};
    // "text" takes the request's own format away, so the answer is free text within 8 tokens:
    // the random words run into that limit, and the page is told the answer was cut.
    const json answer = ok("chat", {{"provider", "Local"}, {"request", request}, {"outputType", "text"}});
    EXPECT_EQ(answer["model"], "tiny-chat");
    EXPECT_EQ(answer["stop_reason"], "max_tokens") << answer;
    EXPECT_TRUE(answer["content"].is_string());
    EXPECT_TRUE(answer["usage"].is_object()) << answer;
    // The 8 tokens are an upper limit; the test asks only for at least one.
    EXPECT_GT(answer["usage"]["output_tokens"].get<int>(), 0) << answer;
}

} // namespace
} // namespace ostrel
