#pragma once

// The sending side of the local provider: the JSON body of a request to the chat server's
// "/v1/chat/completions" (never streamed), its time-out, the exchange with its error texts, and
// the single resend of a completion without its output constraint when the server refused the
// constraint. Nothing here keeps state between requests; several may be in flight at once.

#include <cstdint>
#include <stop_token>
#include <string_view>

#include <nlohmann/json.hpp>

#include "models/curated_catalogue.hpp"
#include "providers/llm_provider.hpp"
#include "providers/local/served_model.hpp"
#include "util/result.hpp"

namespace ostrel::providers {

inline constexpr std::string_view kChatCompletionsPath = "/v1/chat/completions";

// The time-out of one request in whole seconds: the context and the parameter count (active,
// else total, else 7 billion) in 32-bit floating point, n / 8192 x P x 10 + 60, times the
// workload's multiplier, kept between 90 and the workload's cap (300 s for ShortTurn, 1800 s for
// the others) and truncated.
std::uint64_t request_timeout_secs(const ServedModel& running, WorkloadKind kind);

// Adds "max_tokens", "temperature", the structured-output constraint ("grammar" when the schema
// converts, else "json_schema") and "chat_template_kwargs" {"enable_thinking": false} (with an
// output format, or for a BatchTransform).
void apply_request_options(nlohmann::ordered_json& body, const BaseLLMRequest& options);

// On the json_schema route, the "grammar" made from an output format is replaced, in its place,
// by "json_schema" with the format's schema. Anything else leaves the body unchanged.
void apply_output_constraint_route(nlohmann::ordered_json& body, const BaseLLMRequest& options,
                                   models::OutputConstraintRoute route);

// rf["json_schema"]["schema"] when rf's "type" is "json_schema", else {}.
nlohmann::ordered_json schema_of_response_format(const nlohmann::ordered_json& response_format);

// Removes "grammar", "json_schema" and "response_format".
void strip_output_constraints(nlohmann::ordered_json& body);

// Whether the server refused a request because of its output constraint: the message, in lower
// case, holds "initialize samplers", "grammar" or "failed to parse input".
bool is_constraint_rejection(const Error& error);

// The body of a completion: the system text and the plain messages (attachments are not sent),
// "model", "stream" false, the options, the route and "cache_prompt" false for a BatchTransform.
nlohmann::ordered_json build_completion_body(const CompletionRequest& request, const ServedModel& running,
                                             models::OutputConstraintRoute route);

// The body of a chat call: the converted conversation (tool inputs as JSON text; reasoning sent
// back after `replay_after` when given), "model", "stream" false, "tools" when there are any,
// the options and the route.
nlohmann::ordered_json build_chat_body(const LLMChatRequest& request, const ServedModel& running,
                                       models::OutputConstraintRoute route, std::optional<std::size_t> replay_after);

// One POST of `body` to the endpoint with the bearer key, within `timeout_secs` for the whole
// exchange (connection 5 s). Errors:
// - the time-out: "The local model did not respond within <s>s. It may be too large for your
//   hardware, or the context window is set too high — try a smaller model or a lower Context
//   Window in Settings → AI.";
// - no reply otherwise: "local engine request failed: " + the client's text;
// - 401: "The local AI engine rejected the request. Restart Ostrel." (an error record names the
//   server);
// - another status outside 2xx: "local engine error <code> <reason>: " + the body;
// - a 2xx body that is not one JSON value: "decoding the local engine's reply: " + the parser's text.
Result<nlohmann::ordered_json> post_chat_completion(const ChatServerEndpoint& endpoint,
                                                    const nlohmann::ordered_json& body, std::uint64_t timeout_secs,
                                                    std::stop_token stop);

// A completion's exchange: sent once; when it failed, carried a constraint and the server refused
// the constraint, a warning is logged and the body goes once more without it (the second outcome
// is final).
Result<nlohmann::ordered_json> post_with_constraint_fallback(const ChatServerEndpoint& endpoint,
                                                             nlohmann::ordered_json body, std::uint64_t timeout_secs,
                                                             std::string_view model_id, std::stop_token stop);

} // namespace ostrel::providers
