#pragma once

// The cloud proxy's replies turned into results or into the sentences the user reads. Nothing
// here retries; every failure ends the call.
//
// A status outside 200-299 (3xx included: redirects are not followed) is a failure, worded by
// `cloud_error_message`. A 2xx body must be JSON; of it these keys are read, all others ignored:
// "content" (the blocks), "model" ("unknown" when missing or not a string), "stop_reason" (only
// a string), "usage" (only an object). In "usage", a count that is a non-negative JSON integer is
// taken, saturating at 4,294,967,295; any other value gives 0 for the input and output counts
// and leaves a cache count absent.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "net/http_client.hpp"
#include "providers/llm_provider.hpp"
#include "util/result.hpp"

namespace ostrel::providers {

// The error text of a failed reply (`status`, the whole body):
// - a body that is JSON: "[" + its "code" (when a string, else "UNKNOWN") + "] " + its "error"
//   (when a string, else the whole body) + " (HTTP " + status + ")";
// - any other body: "Cloud API error (" + status + "): " + the whole body.
// The status reads "503 Service Unavailable".
std::string cloud_error_message(int status, std::string_view body);

// The `usage` member of a reply: none unless it is an object.
std::optional<Usage> reply_usage(const nlohmann::ordered_json& reply);

// `parse_reply_blocks`: one block per usable element of a `chat` reply's "content", in order:
// "text" with a string "text"; "tool_use" with string "id" and "name" (input: any value, null
// when missing); "thinking" (text and signature when strings); "redacted_thinking" with a string
// "data". Anything else is left out without a message.
std::vector<ContentBlock> parse_reply_blocks(const nlohmann::ordered_json& content);

// The result of `complete` from its reply (Algorithms of the proxy's one-shot answers): a refusal
// stop reason fails first, then a missing content array, then a reply without a text block.
// Logs its warn and info lines.
Result<CompletionResponse> read_complete_reply(const net::HttpResponse& reply);

// The result of `chat` from its reply; an answer without usable blocks is an empty list.
Result<LLMChatResponse> read_chat_reply(const net::HttpResponse& reply);

// "none" or "some(\"text\")": the form in which log lines show an optional text.
std::string optional_text_for_log(const std::optional<std::string>& text);

// The first `count` characters of `text` (whole UTF-8 characters; bytes that are not UTF-8 are
// replaced), for log lines that show part of a body.
std::string first_characters(std::string_view text, std::size_t count);

} // namespace ostrel::providers
