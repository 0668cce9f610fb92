#pragma once

// The one interface through which every AI feature calls a model, and the records that pass
// through it. Two implementations exist: the cloud proxy client (providers/cloud_proxy.hpp) and
// the local engine. The records' JSON readers are in provider_decode.hpp, their writers in
// provider_json.hpp.
//
// JSON values inside the records (tool inputs, tool schemas, structured-output formats) are
// ordered: what a model wrote or a caller built reaches the wire with its keys in their order.

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/record_fields.hpp"
#include "util/result.hpp"

namespace ostrel::providers {

// Which implementation serves a request. Wire texts "Local", "Cloud" (case-sensitive); display
// texts "local", "cloud" (logs, the cost log).
enum class ProviderType : std::uint8_t { Local, Cloud };
} // namespace ostrel::providers

namespace ostrel {
template <>
struct EnumNames<providers::ProviderType> {
    static constexpr std::string_view names[] = {"Local", "Cloud"};
};
} // namespace ostrel

namespace ostrel::providers {

std::string_view wire_name(ProviderType type);
std::string_view display_name(ProviderType type);

// The duration class of a request; the local engine derives its time-out from it, the cloud
// ignores it. A request that names none is BatchTransform, the most patient class.
enum class WorkloadKind : std::uint8_t { ShortTurn, AgentTurn, BatchTransform };

std::string_view wire_name(WorkloadKind kind);

// A prompt-caching marker; the system writes "ephemeral".
struct CacheControl {
    std::string type;

    bool operator==(const CacheControl&) const = default;
};

// One block of a system prompt split for prompt caching.
struct SystemBlock {
    std::string text;
    std::optional<CacheControl> cache_control;

    bool operator==(const SystemBlock&) const = default;
};

// The options of a model request, without its messages.
struct BaseLLMRequest {
    std::optional<std::string> model;
    std::optional<std::string> model_mode; // "fast", "quality"
    std::optional<std::string> system;
    std::optional<std::vector<SystemBlock>> system_blocks; // when present, sent instead of `system`
    std::optional<std::uint32_t> max_tokens;
    std::optional<float> temperature;
    std::optional<nlohmann::ordered_json> response_format;
    WorkloadKind workload_kind = WorkloadKind::BatchTransform;
    std::optional<std::string> reasoning;

    bool operator==(const BaseLLMRequest&) const = default;
};

// An image attached to a plain message.
struct ChatAttachment {
    std::optional<std::string> id;
    std::string media_type;
    std::string data; // Base64; empty when not loaded
    std::optional<std::uint32_t> width;
    std::optional<std::uint32_t> height;
    std::optional<std::string> name;

    bool operator==(const ChatAttachment&) const = default;
};

// One plain message: "user" or "assistant" and its text.
struct ChatMessage {
    std::string role;
    std::string content;
    std::vector<ChatAttachment> attachments;

    bool operator==(const ChatMessage&) const = default;
};

// A one-shot request: plain messages and the options at the same level.
struct CompletionRequest {
    std::vector<ChatMessage> messages;
    BaseLLMRequest options;

    bool operator==(const CompletionRequest&) const = default;
};

// One tool offered to the model; `parameters` holds the JSON Schema of its input.
struct ChatToolDefinition {
    std::string name;
    std::string description;
    nlohmann::ordered_json parameters;

    bool operator==(const ChatToolDefinition&) const = default;
};

// The blocks of a tool-capable message, in the variant order of ContentBlock.
struct TextBlock {
    std::string text;
    bool operator==(const TextBlock&) const = default;
};

struct ToolUseBlock {
    std::string id;
    std::string name;
    nlohmann::ordered_json input;
    bool operator==(const ToolUseBlock&) const = default;
};

// An image returned by a tool. Width and height are kept for the prompt's token estimate only.
struct ToolResultImage {
    std::string media_type;
    std::string data; // Base64
    std::optional<std::uint32_t> width;
    std::optional<std::uint32_t> height;
    bool operator==(const ToolResultImage&) const = default;
};

struct ToolResultBlock {
    std::string tool_use_id;
    std::string content;
    std::optional<ToolResultImage> image;
    bool is_error = false;
    bool operator==(const ToolResultBlock&) const = default;
};

struct ThinkingBlock {
    std::string thinking;
    std::optional<std::string> signature;
    bool operator==(const ThinkingBlock&) const = default;
};

struct RedactedThinkingBlock {
    std::string data; // opaque
    bool operator==(const RedactedThinkingBlock&) const = default;
};

// Width and height are kept in memory for the prompt's token estimate; never sent on the wire.
struct ImageBlock {
    std::string media_type; // "image/png"
    std::string data;       // Base64
    std::optional<std::uint32_t> width;
    std::optional<std::uint32_t> height;
    bool operator==(const ImageBlock&) const = default;
};

using ContentBlock =
    std::variant<TextBlock, ToolUseBlock, ToolResultBlock, ThinkingBlock, RedactedThinkingBlock, ImageBlock>;

struct LLMChatMessage {
    std::string role; // "user", "assistant"
    std::vector<ContentBlock> content;

    bool operator==(const LLMChatMessage&) const = default;
};

// A tool-capable request. The reasoning of an assistant message is sent back to the model only
// when its index is strictly greater than `current_turn_start`; without a value, never.
struct LLMChatRequest {
    std::optional<std::size_t> current_turn_start;
    std::vector<LLMChatMessage> messages;
    std::vector<ChatToolDefinition> tools;
    BaseLLMRequest options;

    bool operator==(const LLMChatRequest&) const = default;
};

// Token counts of one answer.
struct Usage {
    std::uint32_t input_tokens = 0;
    std::uint32_t output_tokens = 0;
    std::optional<std::uint32_t> cache_creation_input_tokens;
    std::optional<std::uint32_t> cache_read_input_tokens;

    bool operator==(const Usage&) const = default;
};

struct CompletionResponse {
    std::string content;
    std::string model;
    std::optional<std::string> stop_reason; // "end_turn", "max_tokens", ...
    std::optional<Usage> usage;

    bool operator==(const CompletionResponse&) const = default;
};

struct LLMChatResponse {
    std::vector<ContentBlock> content; // text, tool uses and thinking, in the model's order
    std::string model;
    std::optional<std::string> stop_reason;
    std::optional<Usage> usage;

    bool operator==(const LLMChatResponse&) const = default;
};

struct EmbeddingRequest {
    std::vector<std::string> input;
    std::optional<std::string> model;

    bool operator==(const EmbeddingRequest&) const = default;
};

struct EmbedResult {
    std::vector<std::vector<float>> embeddings;
    std::string model;

    bool operator==(const EmbedResult&) const = default;
};

// A model provider. Objects are shared between tasks and called from any thread; they keep no
// conversation state between calls. `complete`, `chat`, `embed` and `supports_tools` block their
// thread until the answer is there (call them from a task of the runtime, never from the
// window's thread); a triggered `stop` token abandons the exchange at once. Errors carry the
// sentence for the user, which callers facing the page pass on unchanged.
class LLMProvider {
public:
    virtual ~LLMProvider() = default;

    // "cloud" or "llamacpp".
    virtual std::string name() const = 0;
    // One answer, no tools.
    virtual Result<CompletionResponse> complete(CompletionRequest request, std::stop_token stop) = 0;
    // One model call; tool calls come back as ToolUse blocks for the caller to run.
    virtual Result<LLMChatResponse> chat(LLMChatRequest request, std::stop_token stop) = 0;
    virtual Result<EmbedResult> embed(EmbeddingRequest request, std::stop_token stop) = 0;
    // The model used when a request names none.
    virtual std::string default_model() const = 0;
    // Whether tool definitions may be sent for `model`; yes unless an implementation knows better.
    virtual bool supports_tools(const std::string& model, std::stop_token stop)
    {
        (void)model;
        (void)stop;
        return true;
    }
};

} // namespace ostrel::providers
