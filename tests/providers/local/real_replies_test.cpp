// The replies real models gave in the lane of real models (bench/real_models, captured into
// tests/fixtures/real_models), read as the local provider reads them: a call a model wrote into its
// text, in whatever form, becomes the tool-use block and leaves the text; no think tag and no call
// stays in the text.

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "providers/local/llama_reply.hpp"

namespace ostrel::providers {
namespace {

using nlohmann::ordered_json;

std::filesystem::path fixture_path(const std::string& name)
{
    return std::filesystem::path(OSTREL_TEST_SOURCE_DIR) / "tests" / "fixtures" / "real_models" / name;
}

ordered_json read_fixture(const std::string& name)
{
    std::ifstream in(fixture_path(name));
    return ordered_json::parse(in);
}

// Every recorded chat reply of a fixture, with the tools of its request.
std::vector<std::pair<ordered_json, std::vector<std::string>>> chat_replies(const ordered_json& captured)
{
    std::vector<std::pair<ordered_json, std::vector<std::string>>> replies;
    for (const auto& turn : captured["turns"])
        for (const auto& recorded : turn["replies"])
            replies.emplace_back(recorded["reply"], recorded["tools"].get<std::vector<std::string>>());
    return replies;
}

TEST(RealReplies, ACallWrittenIntoTheTextRunsAndLeavesTheText)
{
    for (const char* fixture : {"SmolLM3-3B.json", "granite-3.3-2b-instruct.json"}) {
        SCOPED_TRACE(fixture);
        if (!std::filesystem::exists(fixture_path(fixture)))
            GTEST_SKIP() << "no replies of " << fixture << " captured yet: bench/real_models/capture-replies writes them";
        std::size_t calls = 0;
        for (const auto& [reply, tools] : chat_replies(read_fixture(fixture))) {
            const auto& message = reply["choices"][0]["message"];
            const std::string content = message["content"].is_string() ? message["content"].get<std::string>() : "";
            SCOPED_TRACE(content);
            const bool wrote_a_call = find_text_tool_calls(content, tools).first.has_value();
            const bool structured = message.contains("tool_calls") && !message["tool_calls"].empty();
            const auto response = assemble_chat_reply(reply, "m", tools);
            std::size_t uses = 0;
            for (const auto& block : response.content) {
                if (const auto* text = std::get_if<TextBlock>(&block)) {
                    EXPECT_FALSE(find_text_tool_calls(text->text, tools).first);
                    for (const char* mark : {"<think>", "</think>", "<tool_call>", "</tool_call>"})
                        EXPECT_EQ(text->text.find(mark), std::string::npos) << mark;
                }
                uses += std::holds_alternative<ToolUseBlock>(block) ? 1 : 0;
            }
            if (wrote_a_call || structured) {
                EXPECT_GE(uses, 1u);
                EXPECT_EQ(response.stop_reason, reply["choices"][0].value("finish_reason", "") == "length" ? "max_tokens" : "tool_use");
                ++calls;
            }
        }
        EXPECT_GT(calls, 0u) << "the models called tools in these turns";
    }
}

} // namespace
} // namespace ostrel::providers
