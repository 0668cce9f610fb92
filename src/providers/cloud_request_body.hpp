#pragma once

// The bodies the cloud proxy client posts to "/api/llm/completion", as compact JSON text with the
// keys in the order below. The requests are consumed: their texts (Base64 images above all) are
// moved into the body rather than copied, and the body is serialised once, so the size check
// and the POST see the same bytes.
//
// `complete`: {"messages": [{"role", "content"}], "max_tokens", "system"?, "model_mode"?,
//              "reasoning"?, "client_protocol": 2}. Attachments are never sent; no size check,
//              no cache marker.
// `chat`:     {"messages": [{"role", "content": [blocks]}], "max_tokens", "tools"?, "system"?,
//              "model_mode"?, "reasoning"?, "client_protocol": 2}.
// Both: "max_tokens" is the request's or 4096; "system" is the blocks when the request has
// `system_blocks` (even none), else the text when it has one (even ""), else left out.
// `model`, `temperature`, `response_format` and `workload_kind` are never sent.

#include <cstddef>
#include <cstdint>
#include <string>

#include "providers/llm_provider.hpp"
#include "util/result.hpp"

namespace ostrel::providers {

// From this conversation size on a `chat` body marks a prompt-cache breakpoint.
inline constexpr std::size_t CACHE_BREAKPOINT_MIN_BYTES = 4'096;
// The largest serialised `chat` body that is sent.
inline constexpr std::size_t CLOUD_BODY_LIMIT = 9'500'000;
inline constexpr std::uint32_t kCloudDefaultMaxTokens = 4'096;
inline constexpr int kCloudClientProtocol = 2;

// The bytes of every block of every message, before any block is left out: text lengths, a tool
// use's name plus its input as compact JSON, a tool result's text plus its image data, thinking
// texts, redacted data, image data. Roles are not counted.
std::size_t conversation_size(const LLMChatRequest& request);

// The body of `complete`. Fails only when a text cannot be written as JSON (not UTF-8).
Result<std::string> build_complete_body(CompletionRequest request);

// The body of `chat`, with:
// - thinking sent back only for role "assistant" messages whose index is above the request's
//   `current_turn_start` (thinking blocks also need a signature); other thinking blocks are
//   left out without a trace;
// - when the conversation size is at least CACHE_BREAKPOINT_MIN_BYTES, {"type": "ephemeral"}
//   as `cache_control` on one block of the last message: from its end, the first block that is
//   neither an image nor thinking, else the first that is not thinking, else none;
// - the size limit: a body longer than CLOUD_BODY_LIMIT fails with "Request is too large to send
//   (<MB> MB, limit 10 MB). Remove some attached images or start a new conversation.".
Result<std::string> build_chat_body(LLMChatRequest request);

} // namespace ostrel::providers
