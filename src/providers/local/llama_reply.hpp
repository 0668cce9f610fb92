#pragma once

// Reading the local model server's answer to "/v1/chat/completions" into the provider's records:
// the visible answer, the model's reasoning (the server's "reasoning_content", or text between
// think tags), its tool calls (the structured field, or one call the model wrote into its text)
// and the token usage. A malformed reply never fails: missing members read as absent, a tool call
// without a name is skipped, arguments that cannot be read become an empty object with a log
// record (target ostrel_lib::providers::llama_server_engine, tag "[llama] ").
//
// The regular expressions are RE2 (linear in the length of the text whatever it holds), compiled
// once per process on first use and shared read-only by every reader.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "providers/llm_provider.hpp"

namespace ostrel::providers {

struct ParsedToolCall {
    std::string id; // 9 lower-case hexadecimal digits, fresh for every call read
    std::string name;
    nlohmann::ordered_json input;
};

struct ParsedReply {
    std::vector<std::string> texts; // zero or one entry: the visible answer
    std::optional<std::string> reasoning;
    std::vector<ParsedToolCall> tool_calls;
};

struct TextToolCall {
    std::string name;
    nlohmann::ordered_json input;
};

// Reads reply["choices"][0]["message"].
ParsedReply parse_chat_reply(const nlohmann::ordered_json& reply);

// The reply's "usage" ("prompt_tokens", "completion_tokens"; 0 where not a non-negative integer),
// or none when the reply has no "usage" member.
std::optional<Usage> read_usage(const nlohmann::ordered_json& reply);

// One tool call written into an answer text: inside <tool_call> tags, in a fenced JSON block, or
// as a bare object with "name" and "arguments" or "parameters"; the first way that gives one wins.
std::optional<TextToolCall> extract_text_tool_call(std::string_view text);

// A JSON text (repaired when needed) with a text "name": the call, its input "arguments", else
// "parameters", else {}.
std::optional<TextToolCall> parse_tool_call_json(std::string_view text);

// 9 lower-case hexadecimal digits from the system's random source.
std::string new_tool_call_id();

// The answer of a chat call: thinking, text and tool-use blocks in that order (a tool call found
// in the text when there was no structured one), stop reason "max_tokens" when the server cut the
// answer at its length limit, else "tool_use" or "end_turn".
LLMChatResponse assemble_chat_reply(const nlohmann::ordered_json& reply, const std::string& model_id);

// The answer of a completion: the visible text only (reasoning and tool calls dropped), stop reason
// "max_tokens" when the server cut the answer at its length limit, "end_turn" when it ended
// otherwise, none when the reply does not say.
CompletionResponse assemble_completion_reply(const nlohmann::ordered_json& reply, const std::string& model_id);

} // namespace ostrel::providers
