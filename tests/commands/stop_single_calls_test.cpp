// The Stop of the one-call model commands (a recipe run's chat call, an inline insert, a fix): sent
// with a "cancelKey", each ends at a cancel_chat of that key while the real llama-server is still
// writing, and the server stops writing the answer nobody waits for.

#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "providers/local/local_chat_engine.hpp"
#include "support/model_call_app.hpp"
#include "support/server_activity.hpp"

namespace ostrel {
namespace {

using nlohmann::json;

class StopSingleCalls : public testing::ModelCallTest {};

struct StoppableCall {
    const char* command;
    json args;
};

TEST_F(StopSingleCalls, EachEndsAtCancelChatOfItsKeyAndTheServerGoesIdle)
{
    // The random tiny model writes until its token limit, so each call is still running at the Stop.
    start_local_engines(/*ends_answers=*/false, /*metrics=*/true);
    const json long_request = {{"messages", {{{"role", "user"}, {"content", "Write a long story."}}}},
                               {"model", "tiny-chat"},
                               {"max_tokens", 4000}};
    const std::vector<StoppableCall> calls = {
        {"chat", {{"provider", "Local"}, {"request", long_request}, {"outputType", "text"}, {"cancelKey", "run-1"}}},
        {"generate_inline_insert",
         {{"provider", "Local"},
          {"input", {{"instruction", "a long passage"}, {"context_before", "Before."}, {"context_after", "After."}}},
          {"cancelKey", "insert-1"}}},
        {"remediate_fragment",
         {{"provider", "Local"},
          {"input",
           {{"anchored_text", "The tenant pays all costs."},
            {"comment", "Too broad."},
            {"status", "deviation"},
            {"category", "costs"},
            {"severity", "high"}}},
          {"cancelKey", "fix-1"}}},
    };

    auto engine = app->services().try_get<providers::LocalChatEngine>();
    ASSERT_TRUE(engine);
    for (const StoppableCall& item : calls) {
        SCOPED_TRACE(item.command);
        // The random model now and then ends an answer by itself (or the server refuses what it wrote)
        // before the Stop: such a call proves nothing, and the next one is tried.
        bool stopped_while_writing = false;
        for (int attempt = 0; attempt < 3 && !stopped_while_writing; ++attempt) {
            auto running = std::async(std::launch::async, [&] { return call(item.command, item.args); });

            std::optional<providers::ChatServerEndpoint> endpoint;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            while (std::chrono::steady_clock::now() < deadline) {
                endpoint = engine->chat_server_endpoint();
                if (endpoint && testing::server_generating(endpoint->base_url, endpoint->api_key))
                    break;
                if (running.wait_for(std::chrono::milliseconds(20)) == std::future_status::ready)
                    break;
            }
            // A key of another call reaches nothing.
            EXPECT_TRUE(call("cancel_chat", {{"documentId", "someone-else"}}).ok);
            if (running.wait_for(std::chrono::milliseconds(200)) == std::future_status::ready) {
                const testing::Answer ended = running.get();
                EXPECT_EQ(ended.refusal().find("was stopped"), std::string::npos) << "another key stopped the call";
                continue;
            }
            ASSERT_TRUE(endpoint && testing::server_generating(endpoint->base_url, endpoint->api_key))
                << "the server never started the answer";
            // The call's own key stops it.
            EXPECT_TRUE(call("cancel_chat", {{"documentId", item.args["cancelKey"]}}).ok);
            const testing::Answer answer = running.get();
            EXPECT_FALSE(answer.ok) << answer.value.dump();
            EXPECT_NE(answer.refusal().find("was stopped"), std::string::npos) << answer.refusal();
            EXPECT_TRUE(testing::server_goes_idle(endpoint->base_url, endpoint->api_key))
                << "the server is still writing the stopped answer";
            stopped_while_writing = true;
        }
        EXPECT_TRUE(stopped_while_writing) << "every call ended by itself before the Stop";
    }
}

TEST_F(StopSingleCalls, AKeyThatIsNotTextIsRefusedBeforeAnyCall)
{
    EXPECT_EQ(refused("generate_inline_insert",
                      {{"provider", "Local"},
                       {"input", {{"instruction", "x"}, {"context_before", ""}, {"context_after", ""}}},
                       {"cancelKey", 7}}),
              "invalid args `cancelKey` for command `generate_inline_insert`: invalid type: integer `7`, expected a string");
}

} // namespace
} // namespace ostrel
