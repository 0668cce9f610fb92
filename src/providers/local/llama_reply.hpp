#pragma once

// Reading the local model server's answer to "/v1/chat/completions" into the provider's records:
// the visible answer, the model's reasoning (the server's "reasoning_content", or text between
// think tags), its tool calls (the structured field, or one call the model wrote into its text,
// text_tool_calls.hpp) and the token usage. A malformed reply never fails: missing members read as absent, a tool call
// without a name is skipped, arguments that cannot be read become an empty object with a log
// record (target ostrel_lib::providers::llama_server_engine, tag "[llama] ").
//
// The regular expressions are RE2 (linear in the length of the text whatever it holds), compiled
// once per process on first use and shared read-only by every reader.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "providers/llm_provider.hpp"
#include "providers/local/text_tool_calls.hpp"

namespace ostrel::providers {

struct ParsedToolCall {
    std::string id; // 9 lower-case hexadecimal digits, fresh for every call read
    std::string name;
    nlohmann::ordered_json input;
};

struct ParsedReply {
    std::vector<std::string> texts; // zero or one entry: the visible answer
    std::optional<std::string> reasoning;
    // How much of `reasoning`, from its start, stood in the content before a "</think>" that no
    // "<think>" opened (0 when the server's reasoning field gave it).
    std::size_t unopened_reasoning = 0;
    std::vector<ParsedToolCall> tool_calls;
};

// Reads reply["choices"][0]["message"].
ParsedReply parse_chat_reply(const nlohmann::ordered_json& reply);

// The reply's "usage" ("prompt_tokens", "completion_tokens"; 0 where not a non-negative integer),
// or none when the reply has no "usage" member.
std::optional<Usage> read_usage(const nlohmann::ordered_json& reply);

// 9 lower-case hexadecimal digits from the system's random source.
std::string new_tool_call_id();

// The answer of a chat call: thinking, text and tool-use blocks in that order, stop reason
// "max_tokens" when the server cut the answer at its length limit, else "tool_use" or "end_turn".
// Without a structured call, the first call of one of `tool_names` written into the text
// (text_tool_calls.hpp) becomes the tool-use block, and the text keeps only the prose around the
// calls written into it (no text block when nothing else is left): the call's JSON is the
// model's, not part of the answer the user reads. The loop runs one call per reply and asks again.
LLMChatResponse assemble_chat_reply(const nlohmann::ordered_json& reply, const std::string& model_id,
                                    std::span<const std::string> tool_names = {});

// The answer of a completion: the visible text only (reasoning and tool calls dropped), stop reason
// "max_tokens" when the server cut the answer at its length limit, "end_turn" when it ended
// otherwise, none when the reply does not say.
CompletionResponse assemble_completion_reply(const nlohmann::ordered_json& reply, const std::string& model_id);

} // namespace ostrel::providers
