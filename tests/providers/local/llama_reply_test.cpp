// Reading the local server's replies: think tags and the reasoning field, structured tool calls
// and their arguments, tool calls written into the text, JSON repair, usage, and the two
// assemblies.

#include "providers/local/llama_reply.hpp"

#include <set>

#include <gtest/gtest.h>

#include "providers/local/repair_json.hpp"
#include "support/log_capture.hpp"

namespace ostrel::providers {
namespace {

using nlohmann::ordered_json;

// Wraps a message as the only choice of a reply. The number of braces matters: one pair fewer
// round the message would make "choices" an object instead of an array with one element.
ordered_json reply_with(ordered_json message) { return {{"choices", {{{"message", std::move(message)}}}}}; }

ordered_json reply_with_content(std::string content) { return reply_with({{"content", std::move(content)}}); }

// Reasoning comes from the server's own field when that holds more than white space, and then
// exactly as sent; otherwise it is gathered from the tags, with several blocks joined. The visible
// text is trimmed only when tags were taken out of it.
TEST(LlamaReply, ThinkTagsAndTheReasoningField)
{
    struct Case {
        ordered_json message;
        // Empty when there is no reasoning or only blank reasoning, so an empty think block does
        // not count as thought.
        std::optional<std::string> reasoning;
        std::vector<std::string> texts;
    };
    // Two damaged forms have a fixed reading. A closing tag that nothing opened makes everything
    // before it reasoning, so "a</think>b" gives "a" and "b"; an opening tag that is never closed
    // does the same for everything after it. Later stray closing tags are simply removed, which
    // turns "b</think>c" into "bc".
    const Case cases[] = {
        {{{"content", "<think>a</think>b"}}, "a", {"b"}},
        {{{"content", "a</think>b"}}, "a", {"b"}},
        {{{"content", "<think>a"}}, "a", {}},
        {{{"content", "  <think>a"}}, "a", {}},
        {{{"content", "x <think>a"}}, "a", {"x"}},
        {{{"content", "<think>a</think>b<think>c</think>d"}}, "ac", {"bd"}},
        {{{"content", "<think>a</think> b <think>c"}}, "ac", {"b"}},
        // Stray closing tags, as SmolLM3 writes them after a block it closed already.
        {{{"content", "<think>\n\n</think>\nThe rent is 1,200 euros.\n</think>\n</think>"}}, std::nullopt,
         {"The rent is 1,200 euros."}},
        {{{"content", "a</think>b</think>c"}}, "a", {"bc"}},
        {{{"content", "</think>"}}, std::nullopt, {}},
        {{{"content", "<think>\n\n</think>\n\nanswer\n"}}, std::nullopt, {"answer"}},
        {{{"content", "<think>one\ntwo</think>\nshown"}}, "one\ntwo", {"shown"}},
        {{{"content", "<think>a</think>b"}, {"reasoning_content", "r"}}, "r", {"b"}},
        {{{"content", "<think>a</think>b"}, {"reasoning_content", " \n"}}, "a", {"b"}},
        {{{"content", "plain"}, {"reasoning_content", " kept as sent "}}, " kept as sent ", {"plain"}},
        {{{"content", "  "}}, std::nullopt, {}},
        {{{"content", " a "}}, std::nullopt, {" a "}},
        {{{"content", 5}}, std::nullopt, {}},
        {{{"content", nullptr}, {"reasoning_content", "r"}}, "r", {}},
    };
    for (const auto& c : cases) {
        // The message itself serves as the label, since the cases have no names.
        SCOPED_TRACE(c.message.dump());
        const auto parsed = parse_chat_reply(reply_with(c.message));
        EXPECT_EQ(parsed.reasoning, c.reasoning);
        EXPECT_EQ(parsed.texts, c.texts);
    }
}

TEST(LlamaReply, MalformedRepliesReadAsEmpty)
{
    // Each text breaks off or has the wrong type one step further along the path to the message.
    // None may throw, so a caller sees the same result as for a reply without content.
    for (const char* text : {"null", "[]", "{}", R"({"choices": 1})", R"({"choices": []})", R"({"choices": [{}]})",
                             R"({"choices": [{"message": "x"}]})", R"({"choices": [{"message": {"tool_calls": 3}}]})"}) {
        const auto parsed = parse_chat_reply(ordered_json::parse(text));
        EXPECT_TRUE(parsed.texts.empty() && !parsed.reasoning && parsed.tool_calls.empty()) << text;
    }
}

TEST(LlamaReply, StructuredToolCalls)
{
    // Has to exist before the reply is parsed, as the log lines checked at the end are written
    // during parsing.
    ostrel::testing::LogCapture log;
    // Eight entries for six calls: the one whose name is a number and the one without a function
    // are dropped. Arguments may be JSON text or an object; "b" needs repair, "c" is beyond it and
    // runs with an empty object, and so do "e" and "f", which have none.
    const auto reply = reply_with(ordered_json::parse(R"({"content": null, "tool_calls": [
        {"id": "server-id", "function": {"name": "a", "arguments": "{\"q\": 1} "}},
        {"function": {"name": "b", "arguments": "{'q': 'x'}"}},
        {"function": {"name": "c", "arguments": "call it"}},
        {"function": {"name": "d", "arguments": {"z": 1, "a": 2}}},
        {"function": {"name": "e"}},
        {"function": {"name": "f", "arguments": null}},
        {"function": {"name": 7, "arguments": "{}"}},
        {"type": "function"}]})"));
    const auto parsed = parse_chat_reply(reply);
    // Fatal, because the loop uses the position of each call as an index into the six expected
    // pairs.
    ASSERT_EQ(parsed.tool_calls.size(), 6u);
    const std::pair<const char*, const char*> expected[] = {
        {"a", R"({"q":1})"}, {"b", R"({"q":"x"})"}, {"c", "{}"}, {"d", R"({"z":1,"a":2})"}, {"e", "{}"}, {"f", "{}"},
    };
    std::set<std::string> ids;
    for (std::size_t call_idx = 0; call_idx < parsed.tool_calls.size(); ++call_idx) {
        const auto& call = parsed.tool_calls[call_idx];
        EXPECT_EQ(call.name, expected[call_idx].first);
        // The keys of "d" stay in the order z, a, as they were sent.
        EXPECT_EQ(call.input.dump(), expected[call_idx].second) << call.name;
        // Ids are made on this side, nine lowercase hex digits each, and the one the server sent
        // is not kept.
        EXPECT_EQ(call.id.size(), 9u);
        EXPECT_EQ(call.id.find_first_not_of("0123456789abcdef"), std::string::npos) << call.id;
        ids.insert(call.id);
    }
    // A repeated id would shrink the set. Unique ids matter because a tool result names its call
    // by id alone.
    EXPECT_EQ(ids.size(), parsed.tool_calls.size());
    EXPECT_FALSE(ids.contains("server-id"));

    const auto target = std::string("ostrel_lib::providers::llama_server_engine: ");
    // The repair of "b" succeeded and is still reported, so the log shows that the model wrote
    // faulty JSON.
    EXPECT_TRUE(log.contains(target + "[llama] malformed JSON in tool call 'b': "));
    EXPECT_TRUE(log.contains(target + "[llama] JSON repair failed for tool 'c': call it"));
    EXPECT_TRUE(log.contains(target + "[llama] no arguments for tool call 'e'"));
    EXPECT_TRUE(log.contains(target + "[llama] no arguments for tool call 'f'"));
    // Well-formed arguments leave no trace in the log, even with a trailing blank.
    EXPECT_FALSE(log.contains("tool call 'a'"));
}

TEST(LlamaReply, RepairJson)
{
    // Text before the first brace is skipped, trailing commas go, and missing brackets are added
    // from the inside out, so {"a": [1, 2 gains ] and then }. A bracket inside a string is not
    // counted: "x}" keeps its brace and both objects are still closed. A closing brace too many is
    // not repaired, and neither is text without an object.
    const std::pair<const char*, std::optional<const char*>> cases[] = {
        {"{'q': 'x'}", R"({"q":"x"})"},
        {R"({"a": 1,})", R"({"a":1})"},
        {R"({"a": [1, 2,] , })", R"({"a":[1,2]})"},
        {R"({"a": [1, 2)", R"({"a":[1,2]})"},
        {R"(  note: {"a": {"b": "x}"  )", R"({"a":{"b":"x}"}})"},
        {R"({"path": "C:\docs\x"})", R"({"path":"C:docsx"})"},
        {R"({"quote": "it's"})", R"({"quote":"it's"})"},
        {R"({"a": 1}})", std::nullopt},
        {"call it", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        const auto repaired = repair_json(text);
        // Fatal on a mismatch, so the comparison below reads the repaired value only when there is
        // one.
        ASSERT_EQ(repaired.has_value(), expected.has_value()) << text;
        if (expected) {
            EXPECT_EQ(repaired->dump(), *expected) << text;
        }
    }
}

// The search gives back two things: the first call of an offered tool, and the text with the calls
// cut out. Only that first call runs; later ones are removed all the same, so that no raw JSON is
// shown to the reader.
TEST(LlamaReply, ToolCallsWrittenIntoTheText)
{
    // The tools of the request; a call of any other name is no call.
    const std::vector<std::string> tools = {"get_outline", "search_document", "edit_document", "a", "b", "b2", "s",
                                            "t", "n", "later", "fenced"};
    struct Case {
        const char* text;
        // Name and arguments as compact JSON; empty when the text holds no call.
        std::optional<std::pair<const char*, const char*>> call;
        const char* visible; // the text once the calls are out of it
    };
    // How the arguments come out depends on the form. In a plain object a text stays a text and
    // null stays null, but inside a nested "function" the text is parsed, so "{\"depth\": 2}"
    // becomes an object. "parameters" is read like "arguments", and a call with neither gets an
    // empty object. A "name" under some other key, as in {"a": {"name": "get_outline"}}, makes no
    // call.
    const Case cases[] = {
        {R"(<tool_call>{"name": "get_outline", "arguments": {}}</tool_call>)", {{"get_outline", "{}"}}, ""},
        {"<tool_call>\n{\"name\": \"a\", \"arguments\": {\"x\": {\"y\": 1}}}\n</tool_call> after",
         {{"a", R"({"x":{"y":1}})"}}, "after"},
        {"```json\n{\"name\": \"b\", \"parameters\": {\"q\": 1}}\n```", {{"b", R"({"q":1})"}}, ""},
        {"```\n{\"name\": \"b2\"}\n```", {{"b2", "{}"}}, ""},
        {R"(I will call {"name": "search_document", "parameters": {"query": "x"}})",
         {{"search_document", R"({"query":"x"})"}}, "I will call"},
        {R"(Call {"name": "s", "arguments": {"query": "x",}})", {{"s", R"({"query":"x"})"}}, "Call"},
        {R"({"name": "t", "arguments": "{\"q\": 1}"})", {{"t", R"("{\"q\": 1}")"}}, ""},
        {R"({"name": "n", "arguments": null})", {{"n", "null"}}, ""},
        // One object and prose after it, or a second call: the first call, read as one value.
        {"{\"name\": \"search_document\", \"arguments\": {\"query\": \"monthly rent\"}}\n"
         "{\"name\": \"search_document\", \"arguments\": {\"query\": \"due date\"}}\n\nThe rent is due monthly.",
         {{"search_document", R"({"query":"monthly rent"})"}}, "The rent is due monthly."},
        // "function" for the name, after an "Action:" line.
        {"Action: edit_document with the following arguments:\n"
         "{\"function\": \"edit_document\", \"arguments\": {\"find\": \"30 days\", \"replace\": \"60 days\"}}",
         {{"edit_document", R"({"find":"30 days","replace":"60 days"})"}},
         "Action: edit_document with the following arguments:"},
        {R"({"type": "function", "function": {"name": "get_outline", "arguments": "{\"depth\": 2}"}})",
         {{"get_outline", R"({"depth":2})"}}, ""},
        // A JSON array of calls, and the name with its arguments in brackets.
        {R"([{"arguments": {"query": "monthly rent"}, "name": "search_document"}])",
         {{"search_document", R"({"query":"monthly rent"})"}}, ""},
        {R"(Let me look. [search_document, {"query": "monthly rent"}] Then I answer.)",
         {{"search_document", R"({"query":"monthly rent"})"}}, "Let me look. Then I answer."},
        {R"(["get_outline", {}])", {{"get_outline", "{}"}}, ""},
        // Two tagged calls: the first runs, neither is left in the text.
        {"<tool_call>\n{\"name\": \"a\", \"arguments\": {}}\n</tool_call>\n<tool_call>\n{\"name\": \"b\", \"arguments\": "
         "{}}\n</tool_call>",
         {{"a", "{}"}}, ""},
        // A call of a tool the request does not offer is prose; the next one counts.
        {R"({"name": "delete_everything", "arguments": {}} then {"name": "later", "arguments": {}})",
         {{"later", "{}"}}, R"({"name": "delete_everything", "arguments": {}} then)"},
        {R"(<tool_call>{"x": 1}</tool_call> ```{"name": "fenced"}```)", {{"fenced", "{}"}}, R"(<tool_call>{"x": 1}</tool_call>)"},
        // A label naming the tool above the object of its arguments; a label of a tool not offered is prose.
        {"To find it, I'll use search.\n\n[function_call: search_document]\n{\n  \"query\": \"deposit\"\n}\n\nI'll "
         "need to execute this.",
         {{"search_document", R"({"query":"deposit"})"}}, "To find it, I'll use search.\n\nI'll need to execute this."},
        {"[function_call: delete_everything]\n{\"x\": 1}", std::nullopt, "[function_call: delete_everything]\n{\"x\": 1}"},
        // Beside a call that runs, the calls of made-up tools on lines of their own go too; without
        // one, or inside a sentence, they stay.
        {"{\"name\": \"edit_document\", \"arguments\": {\"find\": \"30 days\"}}\n"
         "{\"name\": \"emit_tag\", \"arguments\": {\"tag\": \"[MEMORY: x=1]\"}}\n\n---",
         {{"edit_document", R"({"find":"30 days"})"}}, "---"},
        {"{\"name\": \"emit_tag\", \"arguments\": {}}\nDone.", std::nullopt, "{\"name\": \"emit_tag\", \"arguments\": {}}\nDone."},
        // An unclosed call, as a cut answer leaves it.
        {R"(Searching {"name": "search_document", "arguments": {"query": "rent")", {{"search_document", R"({"query":"rent"})"}},
         "Searching"},
        {R"(The "name" is fine)", std::nullopt, R"(The "name" is fine)"},
        {R"({"name": 3, "arguments": {}})", std::nullopt, R"({"name": 3, "arguments": {}})"},
        {R"(A list [1, 2] and {"a": {"name": "get_outline"}})", std::nullopt, R"(A list [1, 2] and {"a": {"name": "get_outline"}})"},
        {"no call here", std::nullopt, "no call here"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto found = find_text_tool_calls(c.text, tools);
        // Fatal, as the lines below read both the found call and the expected one.
        ASSERT_EQ(found.first.has_value(), c.call.has_value());
        if (found.first) {
            EXPECT_EQ(found.first->name, c.call->first);
            EXPECT_EQ(found.first->input.dump(), c.call->second);
        }
        // Checked for texts without a call too, which must come back unchanged.
        EXPECT_EQ(found.visible, c.visible);
    }
    // Without tools nothing is a call.
    EXPECT_FALSE(find_text_tool_calls(R"({"name": "get_outline", "arguments": {}})", {}).first);
}

// A missing "usage" means unknown and gives no value at all, while one that is present but empty
// or null counts as zero tokens.
TEST(LlamaReply, Usage)
{
    EXPECT_EQ(read_usage(ordered_json::parse(R"({"choices": []})")), std::nullopt);
    EXPECT_EQ(read_usage(ordered_json::parse(R"({"usage": {}})")), (Usage{0, 0}));
    EXPECT_EQ(read_usage(ordered_json::parse(R"({"usage": null})")), (Usage{0, 0}));
    EXPECT_EQ(read_usage(ordered_json::parse(R"({"usage": {"prompt_tokens": 12, "completion_tokens": 5}})")),
              (Usage{12, 5}));
    // A negative count, a fraction or a text is read as zero and does not spoil the other count.
    EXPECT_EQ(read_usage(ordered_json::parse(R"({"usage": {"prompt_tokens": -1, "completion_tokens": 2.5}})")),
              (Usage{0, 0}));
    // The count is cut to 32 bits: 4,294,967,297 is 2 to the power of 32 plus 1, and 1 is left.
    EXPECT_EQ(read_usage(ordered_json::parse(R"({"usage": {"prompt_tokens": 4294967297, "completion_tokens": "3"}})")),
              (Usage{1, 0}));
}

TEST(LlamaReply, ChatAssembly)
{
    ostrel::testing::LogCapture log;
    const std::vector<std::string> tools = {"get_outline", "other"};
    // One reply passes through every step: the tags are split off, the call is found in the
    // remaining text, and the blocks are put together as thinking, text, tool use. The tests below
    // rely on that order when they read blocks by position.
    auto response = assemble_chat_reply(
        reply_with({{"content", "<think>plan</think>Looking.<tool_call>{\"name\": \"get_outline\", \"arguments\": {}}</tool_call>"}}),
        "tiny", tools);
    ASSERT_EQ(response.content.size(), 3u);
    // Reasoning found in think tags comes without a signature, so that field stays empty.
    EXPECT_EQ(std::get<ThinkingBlock>(response.content[0]), (ThinkingBlock{"plan", std::nullopt}));
    EXPECT_EQ(std::get<TextBlock>(response.content[1]).text, "Looking.");
    const auto& use = std::get<ToolUseBlock>(response.content[2]);
    EXPECT_EQ(use.name, "get_outline");
    EXPECT_EQ(use.input, ordered_json::object());
    EXPECT_EQ(use.id.size(), 9u);
    EXPECT_EQ(response.stop_reason, "tool_use");
    EXPECT_EQ(response.model, "tiny");
    // The reply has no "usage", and that is kept apart from a count of zero.
    EXPECT_EQ(response.usage, std::nullopt);
    EXPECT_TRUE(log.contains("[llama] extracted tool call 'get_outline' from text content"));

    // A call alone leaves no text block.
    response = assemble_chat_reply(reply_with_content(R"({"name": "get_outline", "arguments": {}})"), "tiny", tools);
    ASSERT_EQ(response.content.size(), 1u);
    EXPECT_EQ(std::get<ToolUseBlock>(response.content[0]).name, "get_outline");

    // With a structured call, the text is not searched.
    response = assemble_chat_reply(
        reply_with({{"content", R"(<tool_call>{"name": "other", "arguments": {}}</tool_call>)"},
                    {"tool_calls", {{{"function", {{"name", "real"}, {"arguments", "{}"}}}}}}}),
        "tiny", tools);
    ASSERT_EQ(response.content.size(), 2u);
    EXPECT_EQ(std::get<ToolUseBlock>(response.content[1]).name, "real");

    // Calls written before a "</think>" that nothing opened run, as SmolLM3 writes them; a call inside
    // a think block, or in the server's reasoning field, is thought.
    response = assemble_chat_reply(
        reply_with_content("\n\n<tool_call>\n{\"name\": \"get_outline\", \"arguments\": {}}\n</tool_call>\n<tool_call>\n"
                           "</think>\nThe outline is ready."),
        "tiny", tools);
    ASSERT_EQ(response.content.size(), 3u);
    // The reasoning is what was before the closing tag once the call is cut out, here the second
    // opening tag that had nothing after it.
    EXPECT_EQ(std::get<ThinkingBlock>(response.content[0]).thinking, "<tool_call>");
    EXPECT_EQ(std::get<TextBlock>(response.content[1]).text, "The outline is ready.");
    EXPECT_EQ(std::get<ToolUseBlock>(response.content[2]).name, "get_outline");
    // The same call in both places where a model can think aloud. Neither may run, so each reply
    // ends as a normal turn with a thinking block and the text "No.".
    for (const auto& thought : {reply_with_content(R"(<think>Call {"name": "get_outline", "arguments": {}}?</think>No.)"),
                                reply_with({{"content", "No."}, {"reasoning_content", R"({"name": "get_outline", "arguments": {}})"}})}) {
        response = assemble_chat_reply(thought, "tiny", tools);
        ASSERT_EQ(response.content.size(), 2u);
        EXPECT_EQ(std::get<TextBlock>(response.content[1]).text, "No.");
        EXPECT_EQ(response.stop_reason, "end_turn");
    }

    // Called without a list of tools, as for a request that offers none. The missing completion
    // count becomes zero, while the prompt count is kept.
    response = assemble_chat_reply(
        ordered_json::parse(R"({"choices": [{"message": {"content": "Hello"}}], "usage": {"prompt_tokens": 3}})"), "m");
    EXPECT_EQ(response.content, (std::vector<ContentBlock>{TextBlock{"Hello"}}));
    EXPECT_EQ(response.stop_reason, "end_turn");
    EXPECT_EQ(response.usage, (Usage{3, 0}));

    // An empty text makes no block, so the content may be empty although the turn ended normally.
    response = assemble_chat_reply(reply_with({{"content", ""}}), "m");
    EXPECT_TRUE(response.content.empty());
    EXPECT_EQ(response.stop_reason, "end_turn");
}

TEST(LlamaReply, CompletionAssembly)
{
    ostrel::testing::LogCapture log;
    // The logger is shared by the whole process, so its level is remembered and put back;
    // otherwise the tests that follow would run with debug output.
    spdlog::level::level_enum before = log::get("ostrel_lib::providers::llama_server_engine")->level();
    // The line about dropped tool calls is checked below, and the logger must let debug messages
    // through for it to be captured.
    log::get("ostrel_lib::providers::llama_server_engine")->set_level(spdlog::level::debug);
    const auto response = assemble_completion_reply(
        reply_with({{"content", "<think>why</think> {\"a\": 1} "},
                    {"tool_calls", {{{"function", {{"name", "x"}, {"arguments", "{}"}}}}}}}),
        "tiny");
    log::get("ostrel_lib::providers::llama_server_engine")->set_level(before);
    // A completion is plain text only: the reasoning and the tool call are left out, and the
    // blanks round the JSON are trimmed.
    EXPECT_EQ(response, (CompletionResponse{R"({"a": 1})", "tiny", std::nullopt, std::nullopt}));
    EXPECT_TRUE(log.contains("[llama] complete() dropped 1 tool call(s) from 'tiny'"));

    // With nothing but reasoning the text is empty; the thoughts are not handed over in place of
    // an answer.
    EXPECT_EQ(assemble_completion_reply(reply_with_content("<think>only</think>"), "tiny").content, "");
}

TEST(LlamaReply, StopReasonFromTheServersFinishReason)
{
    // The server's "length" is an answer cut at the token limit (or a full context): both roads
    // report it as "max_tokens", which every caller's cut-off check reads, even when a tool call
    // was read from the cut text.
    const auto reply_ending = [](ordered_json message, std::optional<std::string> finish) {
        ordered_json choice = {{"message", std::move(message)}};
        if (finish)
            choice["finish_reason"] = *finish;
        return ordered_json{{"choices", {choice}}};
    };
    const ordered_json text = {{"content", "Hello"}};
    const ordered_json call = {{"content", ""}, {"tool_calls", {{{"function", {{"name", "x"}, {"arguments", "{}"}}}}}}};
    struct Case {
        ordered_json message;
        std::optional<std::string> finish;
        std::string chat;
        // Unlike a chat, a completion may have no stop reason: it stays empty when the server
        // gives none, while a chat works one out from its blocks.
        std::optional<std::string> completion;
    };
    // The call that ended with "tool_calls" shows the difference between the roads: the chat
    // reports "tool_use", but the completion drops the call, so for its caller the turn has simply
    // ended. "length" outranks the call on both roads.
    const Case cases[] = {
        {text, "length", "max_tokens", "max_tokens"},
        {text, "stop", "end_turn", "end_turn"},
        {text, std::nullopt, "end_turn", std::nullopt},
        {call, "tool_calls", "tool_use", "end_turn"},
        {call, "length", "max_tokens", "max_tokens"},
        {call, std::nullopt, "tool_use", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.dump() + " " + c.finish.value_or("(none)"));
        EXPECT_EQ(assemble_chat_reply(reply_ending(c.message, c.finish), "m").stop_reason, c.chat);
        EXPECT_EQ(assemble_completion_reply(reply_ending(c.message, c.finish), "m").stop_reason, c.completion);
    }
    // A finish reason that is not a text says nothing.
    const auto odd = ordered_json::parse(R"({"choices": [{"message": {"content": "Hi"}, "finish_reason": 3}]})");
    EXPECT_EQ(assemble_completion_reply(odd, "m").stop_reason, std::nullopt);
}

} // namespace
} // namespace ostrel::providers
