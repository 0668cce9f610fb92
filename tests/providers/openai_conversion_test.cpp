/*
 * Checks how chat messages, tool definitions and text parts are turned into the OpenAI request
 * form. Messages are written as JSON text and read through the provider's own decoder, then
 * converted and compared with expected JSON. The first test is a table of inputs and switches, the
 * second captures the log lines that images cause, and the last covers tools and text parts.
 */
#include <gtest/gtest.h>

#include "providers/openai_conversion.hpp"
#include "providers/provider_decode.hpp"
#include "support/log_capture.hpp"

namespace ostrel::providers {
namespace {

using nlohmann::ordered_json;

// Builds the input list from a JSON array. A message the decoder rejects throws, so a mistyped
// case fails its test instead of running with fewer messages.
std::vector<LLMChatMessage> messages_from(const char* text)
{
    std::vector<LLMChatMessage> messages;
    for (const auto& item : ordered_json::parse(text)) {
        auto message = read_llm_chat_message(item);
        if (!message)
            throw std::runtime_error(message.error().message());
        messages.push_back(std::move(*message));
    }
    return messages;
}

// An assistant turn with a text, two thinking blocks and a tool use, at index 1 of its list.
constexpr const char* kToolTurn = R"([
  {"role":"user","content":[{"type":"text","text":"Read it"}]},
  {"role":"assistant","content":[{"type":"thinking","thinking":"first, "},{"type":"text","text":"Reading."},
     {"type":"thinking","thinking":"then","signature":"s"},{"type":"redacted_thinking","data":"x"},
     {"type":"tool_use","id":"call_1","name":"read_file","input":{"path":"a.md"}}]}])";

TEST(OpenAiConversion, Messages)
{
    // One row: the input, the conversion's switches and the expected output. A missing system text
    // adds no message, while an empty one still adds a system message with empty content. With
    // arguments as text, a tool's input is a JSON string such as "{\"path\":\"a.md\"}"; otherwise
    // it is the object itself.
    struct Case {
        const char* name;
        const char* messages;
        std::optional<std::string> system;
        bool arguments_as_text;
        bool replay_reasoning;
        // An index into the input list; replay needs a position beyond it. The tool turn sits at
        // index 1, so 0 replays its text and reasoning and 1 does not.
        std::size_t replay_after;
        const char* expected;
    };
    // The rows also pin how pieces are joined: text blocks with a newline, as in "and\nmore", but
    // thinking blocks with nothing between, so "first, " and "then" give "first, then".
    // Signatures, redacted thinking and a tool result's error mark do not reach the output. An
    // image in a tool result becomes a placeholder on a new line after the result's text.
    const Case cases[] = {
        {"empty list with a system text", "[]", "", true, false, 0, R"([{"role":"system","content":""}])"},
        {"empty list without one", "[]", std::nullopt, true, false, 0, "[]"},
        {"tool results come before the message's own text",
         R"([{"role":"user","content":[{"type":"tool_result","tool_use_id":"a","content":"one","is_error":true},
               {"type":"text","text":"and"},{"type":"tool_result","tool_use_id":"b","content":"two"},{"type":"text","text":"more"}]}])",
         "S", true, false, 0,
         R"([{"role":"system","content":"S"},{"role":"tool","tool_call_id":"a","content":"one"},
             {"role":"tool","tool_call_id":"b","content":"two"},{"role":"user","content":"and\nmore"}])"},
        {"tool calls without replay carry no text", kToolTurn, std::nullopt, true, false, 0,
         R"([{"role":"user","content":"Read it"},{"role":"assistant","tool_calls":[{"id":"call_1","type":"function",
             "function":{"name":"read_file","arguments":"{\"path\":\"a.md\"}"}}]}])"},
        {"replayed after the turn start: text and reasoning run together", kToolTurn, std::nullopt, true, true, 0,
         R"([{"role":"user","content":"Read it"},{"role":"assistant","content":"Reading.","reasoning_content":"first, then",
             "tool_calls":[{"id":"call_1","type":"function","function":{"name":"read_file","arguments":"{\"path\":\"a.md\"}"}}]}])"},
        {"at the turn start itself nothing is replayed", kToolTurn, std::nullopt, true, true, 1,
         R"([{"role":"user","content":"Read it"},{"role":"assistant","tool_calls":[{"id":"call_1","type":"function",
             "function":{"name":"read_file","arguments":"{\"path\":\"a.md\"}"}}]}])"},
        {"arguments as a value", kToolTurn, std::nullopt, false, false, 0,
         R"([{"role":"user","content":"Read it"},{"role":"assistant","tool_calls":[{"id":"call_1","type":"function",
             "function":{"name":"read_file","arguments":{"path":"a.md"}}}]}])"},
        {"a user's tool use is sent as the assistant's; its reasoning never",
         R"([{"role":"user","content":[{"type":"thinking","thinking":"t"},{"type":"tool_use","id":"c","name":"n","input":{}}]}])",
         std::nullopt, true, true, 0,
         R"([{"role":"assistant","tool_calls":[{"id":"c","type":"function","function":{"name":"n","arguments":"{}"}}]}])"},
        {"text and thinking without a tool use: the text only",
         R"([{"role":"assistant","content":[{"type":"thinking","thinking":"t"},{"type":"text","text":"a"},{"type":"text","text":"b"}]}])",
         std::nullopt, true, true, 0, R"([{"role":"assistant","content":"a\nb"}])"},
        {"thinking only adds nothing",
         R"([{"role":"assistant","content":[{"type":"thinking","thinking":"t"},{"type":"redacted_thinking","data":"r"}]}])",
         std::nullopt, true, true, 0, "[]"},
        {"images become placeholders",
         R"([{"role":"user","content":[{"type":"image","media_type":"image/png","data":"iVBO"}]},
             {"role":"user","content":[{"type":"tool_result","tool_use_id":"t","content":"shot","image":{"media_type":"image/jpeg","data":"/9j/"}}]}])",
         std::nullopt, true, false, 0,
         R"([{"role":"user","content":"[attached image: image/png]"},{"role":"tool","tool_call_id":"t","content":"shot\n[attached image: image/jpeg]"}])"},
    };
    for (const Case& c : cases) {
        const auto messages = messages_from(c.messages);
        // A copy taken before the call, to show below that the conversion leaves its input as it
        // was.
        const auto before = messages;
        auto converted = convert_messages_openai(messages, c.system, c.arguments_as_text, c.replay_reasoning, c.replay_after);
        // The row's name and the actual output are printed on a mismatch, since all rows share
        // this one line.
        EXPECT_EQ(converted, ordered_json::parse(c.expected)) << c.name << "\n" << converted.dump();
        EXPECT_EQ(messages, before) << c.name;
    }
}

// Two images in one message give two identical lines, so repeats are not folded together, and an
// image inside a tool result has its own wording.
TEST(OpenAiConversion, ImagesAreLoggedOnEveryBlock)
{
    // Must exist before the conversion runs, or its lines would be missed.
    testing::LogCapture log;
    auto messages = messages_from(R"([{"role":"user","content":[{"type":"image","media_type":"image/png","data":"a"},
        {"type":"image","media_type":"image/gif","data":"b"},
        {"type":"tool_result","tool_use_id":"t","content":"x","image":{"media_type":"image/png","data":"c"}}]}])");
    // The converted messages are dropped; here just the log matters.
    convert_messages_openai(messages, std::nullopt, true, false, 0);
    const std::string image = "ostrel_lib::providers: [convert_messages_openai] Image block on a no-vision path — degraded to a "
                              "placeholder (pipeline should have done this upstream)";
    const std::string result = "ostrel_lib::providers: [convert_messages_openai] tool_result image on a no-vision path — "
                               "degraded to a placeholder";
    EXPECT_EQ(log.lines(), (std::vector<std::string>{image, image, result}));
}

TEST(OpenAiConversion, ToolsAndTextParts)
{
    std::vector<ChatToolDefinition> tools = {
        {"read_file", "Reads a file", ordered_json::parse(R"({"type":"object","required":["path"],"properties":{"path":{"type":"string"}}})")},
        {"noop", "", ordered_json::object()},
    };
    // Comparing the dumped text makes key order count: "required" must stay ahead of "properties",
    // as the schema gave it. The second tool shows that an empty description and empty parameters
    // are still written out.
    EXPECT_EQ(convert_tools_openai(tools).dump(),
              R"([{"type":"function","function":{"name":"read_file","description":"Reads a file","parameters":)"
              R"({"type":"object","required":["path"],"properties":{"path":{"type":"string"}}}}},)"
              R"({"type":"function","function":{"name":"noop","description":"","parameters":{}}}])");
    // No tools must give an empty array, not null.
    EXPECT_EQ(convert_tools_openai({}), ordered_json::array());

    // Five parts, of which two survive. The number 5 is not a string, the image has no text, and
    // the loose string is not an object, so these are skipped without an error. The last part is
    // kept although its text is empty and it names no type.
    const std::vector<ordered_json> parts = {
        {{"type", "text"}, {"text", "a"}}, {{"text", 5}}, {{"type", "image"}}, ordered_json("loose"), {{"text", ""}}};
    EXPECT_EQ(collect_text_parts(parts), (std::vector<std::string>{"a", ""}));
}

} // namespace
} // namespace ostrel::providers
