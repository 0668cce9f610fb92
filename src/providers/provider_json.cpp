/*
 * Builds JSON objects from provider records, nesting the usage object inside the completion
 * response. Keys are written in insertion order, so the order of the assignments is the order of
 * the output.
 */
#include "providers/provider_json.hpp"

namespace ostrel::providers {

nlohmann::ordered_json usage_json(const Usage& usage)
{
    nlohmann::ordered_json out = {{"input_tokens", usage.input_tokens}, {"output_tokens", usage.output_tokens}};
    // Tests presence, not value: a count of 0 is still written as 0.
    if (usage.cache_creation_input_tokens)
        out["cache_creation_input_tokens"] = *usage.cache_creation_input_tokens;
    if (usage.cache_read_input_tokens)
        out["cache_read_input_tokens"] = *usage.cache_read_input_tokens;
    return out;
}

nlohmann::ordered_json completion_response_json(const CompletionResponse& response)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["content"] = response.content;
    out["model"] = response.model;
    // A default-constructed JSON value is null, so the key stays even without usage.
    out["usage"] = response.usage ? usage_json(*response.usage) : nlohmann::ordered_json();
    if (response.stop_reason)
        out["stop_reason"] = *response.stop_reason;
    return out;
}

nlohmann::ordered_json embed_result_json(const EmbedResult& result)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["embeddings"] = result.embeddings;
    out["model"] = result.model;
    return out;
}

} // namespace ostrel::providers
