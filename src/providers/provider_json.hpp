#pragma once

// The JSON forms of the provider records that leave the back end, keys in the order given here.

#include <nlohmann/json.hpp>

#include "providers/llm_provider.hpp"

namespace ostrel::providers {

// {"input_tokens", "output_tokens", "cache_creation_input_tokens"?, "cache_read_input_tokens"?}:
// the two cache counts only when present.
nlohmann::ordered_json usage_json(const Usage& usage);

// `completion_response_json`, the answer of the page's model call: {"content", "model", "usage"
// (null when absent), "stop_reason" (left out when absent)}.
nlohmann::ordered_json completion_response_json(const CompletionResponse& response);

// {"embeddings", "model"}.
nlohmann::ordered_json embed_result_json(const EmbedResult& result);

} // namespace ostrel::providers
