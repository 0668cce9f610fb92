#pragma once

// Strict readers of the provider records from JSON values (the page's model-call arguments, a
// request a caller hands over as JSON). The rules, shared by every record here:
// - keys are snake_case and matched exactly; keys that name no field are ignored;
// - an optional field given as JSON null is absent; a required field that is missing fails with
//   "missing field `x`", one given as null with the invalid-type text;
// - texts, numbers and lists must have their JSON types ("invalid type: ..., expected a string",
//   "invalid value: integer `-1`, expected u32"); u32 takes 0 to 4,294,967,295; floats take any
//   number;
// - records with plain fields may also come as an array of their fields in order; the two
//   requests that carry the options at their own level (CompletionRequest, LLMChatRequest)
//   must be objects.
// A key given twice cannot survive in a parsed value: read the text with
// json::parse_strict_ordered (which refuses it as "duplicate field `k` at line L column C"), or
// with `parse_record` below.
//
// `workload_kind` accepts a string holding "ShortTurn", "AgentTurn" or "BatchTransform", or an
// object whose single key is one of them and whose value is null ({"AgentTurn": null}, the
// object form of a variant without data). Missing, it is BatchTransform; null, numbers, other
// texts, other values and objects with more or fewer keys are refused.
//
// Each reader is defined for nlohmann::json and nlohmann::ordered_json. The decode_json overloads
// let a command read these records as arguments (`call.arg<CompletionRequest>("request")`).

#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "providers/llm_provider.hpp"
#include "util/json/json_parse.hpp"
#include "util/result.hpp"

namespace ostrel::providers {

// `deserialize_provider_type`: exactly "Local" or "Cloud".
template <class Json> Result<ProviderType> read_provider_type(const Json& value);
template <class Json> Result<WorkloadKind> read_workload_kind(const Json& value);
template <class Json> Result<SystemBlock> read_system_block(const Json& value);
template <class Json> Result<ChatAttachment> read_chat_attachment(const Json& value);
template <class Json> Result<ChatMessage> read_chat_message(const Json& value);
template <class Json> Result<CompletionRequest> read_completion_request(const Json& value);
// Tagged by "type": "text", "tool_use", "tool_result", "thinking", "redacted_thinking", "image".
template <class Json> Result<ContentBlock> read_content_block(const Json& value);
template <class Json> Result<LLMChatMessage> read_llm_chat_message(const Json& value);
template <class Json> Result<ChatToolDefinition> read_tool_definition(const Json& value);
template <class Json> Result<LLMChatRequest> read_llm_chat_request(const Json& value);
template <class Json> Result<Usage> read_usage(const Json& value);
template <class Json> Result<CompletionResponse> read_completion_response(const Json& value);
template <class Json> Result<LLMChatResponse> read_llm_chat_response(const Json& value);
// {"input": [...], "model": ...} or [input, model].
template <class Json> Result<EmbeddingRequest> read_embedding_request(const Json& value);

Result<ProviderType> decode_json(const nlohmann::ordered_json& value, std::type_identity<ProviderType>);
Result<CompletionRequest> decode_json(const nlohmann::ordered_json& value, std::type_identity<CompletionRequest>);
Result<LLMChatRequest> decode_json(const nlohmann::ordered_json& value, std::type_identity<LLMChatRequest>);
Result<EmbeddingRequest> decode_json(const nlohmann::ordered_json& value, std::type_identity<EmbeddingRequest>);

// Reads JSON text into a record with `read` (one of the readers above), refusing a key given
// twice.
template <class T>
Result<T> parse_record(std::string_view text, Result<T> (*read)(const nlohmann::ordered_json&))
{
    auto value = OSTREL_TRY(json::parse_strict_ordered(text, json::DuplicateKeys::Refuse));
    return read(value);
}

} // namespace ostrel::providers
