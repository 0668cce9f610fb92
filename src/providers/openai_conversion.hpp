#pragma once

// The OpenAI chat-completions form of a conversation and its tools, for the local engine's model
// server. Pure functions: the input is left unchanged, the output is new.
//
// The local path has no vision input: an image that still reaches this conversion becomes the
// text placeholder "[attached image: <media type>]" and a warning is logged (target
// ostrel_lib::providers), since the prompt pipeline is expected to have removed it already.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "providers/llm_provider.hpp"

namespace ostrel::providers {

// The message list:
// - a system text, when given (also an empty one), becomes the first message {"role": "system"};
// - each message's tool results become {"role": "tool", "tool_call_id", "content"} messages at
//   once, before the message's own output;
// - a message with tool uses becomes one {"role": "assistant", "tool_calls": [...]} message
//   (whatever its role); only for a role "assistant" message whose index is above
//   `replay_after` with `replay_reasoning` on does it also carry "content" (its texts joined by
//   a line feed, when not empty) and "reasoning_content" (its thinking texts run together);
// - otherwise a message with texts becomes {"role", "content"} with its texts joined by line
//   feeds; a message with neither adds nothing;
// - a tool call's "arguments" is the compact JSON text of its input with `arguments_as_text`,
//   else the input itself. Redacted thinking and `is_error` are not carried over.
nlohmann::ordered_json convert_messages_openai(const std::vector<LLMChatMessage>& messages,
                                               const std::optional<std::string>& system, bool arguments_as_text,
                                               bool replay_reasoning, std::size_t replay_after);

// [{"type": "function", "function": {"name", "description", "parameters"}}], in order.
nlohmann::ordered_json convert_tools_openai(const std::vector<ChatToolDefinition>& tools);

// The "text" member of each object that has a text-valued one, in order; others are skipped.
std::vector<std::string> collect_text_parts(const std::vector<nlohmann::ordered_json>& parts);

} // namespace ostrel::providers
