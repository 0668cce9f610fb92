#include "providers/provider_decode.hpp"

#include <span>

#include "util/decode_messages.hpp"
#include "util/json/json_reader.hpp"

namespace ostrel::providers {

namespace {

constexpr std::string_view kProviderNames[] = {"Local", "Cloud"};
constexpr std::string_view kWorkloadNames[] = {"ShortTurn", "AgentTurn", "BatchTransform"};
constexpr std::string_view kBlockTypes[] = {"text", "tool_use", "tool_result", "thinking", "redacted_thinking", "image"};

// The options of BaseLLMRequest, in their order; the two requests list them after their own.
constexpr std::size_t kBaseFieldCount = 9;
#define OSTREL_BASE_FIELDS "model", "model_mode", "system", "system_blocks", "max_tokens", "temperature", \
                           "response_format", "workload_kind", "reasoning"

constexpr std::string_view kCompletionFields[] = {"messages", OSTREL_BASE_FIELDS};
constexpr std::string_view kChatRequestFields[] = {"current_turn_start", "messages", "tools", OSTREL_BASE_FIELDS};
#undef OSTREL_BASE_FIELDS
static_assert(std::size(kCompletionFields) == 1 + kBaseFieldCount);
static_assert(std::size(kChatRequestFields) == 3 + kBaseFieldCount);

template <class Json>
using Reader = json::ObjectReader<Json>;

template <class Json>
Result<nlohmann::ordered_json> read_any(const Json& value)
{
    return nlohmann::ordered_json(value);
}

template <class Json>
Result<std::size_t> read_index(const Json& value)
{
    return static_cast<std::size_t>(OSTREL_TRY(json::read_u64(value)));
}

// A JSON array read element by element; anything else fails wanting a sequence.
template <class T, class Json, class Read>
Result<std::vector<T>> read_list(const Json& value, Read&& read)
{
    if (!value.is_array())
        return fail(json::mismatch(value, decode::kSequence));
    std::vector<T> items;
    items.reserve(value.size());
    for (const auto& item : value)
        items.push_back(OSTREL_TRY(read(item)));
    return items;
}

template <class Json>
Result<std::vector<std::string>> read_string_list(const Json& value)
{
    return read_list<std::string>(value, json::read_string<Json>);
}

template <class Json, class Read>
auto optional_of(const Json& value, Read&& read)
{
    return json::read_optional(&value, std::forward<Read>(read));
}

// The object form of a request must be an object: its options sit at its own level.
template <class Json>
Result<void> require_object(const Json& value, std::string_view expected)
{
    if (!value.is_object())
        return fail(json::mismatch(value, expected));
    return ok();
}

// One member of BaseLLMRequest, by its index among the options.
template <class Json>
Result<void> read_base_field(std::size_t index, const Json& value, BaseLLMRequest& options)
{
    switch (index) {
    case 0: options.model = OSTREL_TRY(optional_of(value, json::read_string<Json>)); break;
    case 1: options.model_mode = OSTREL_TRY(optional_of(value, json::read_string<Json>)); break;
    case 2: options.system = OSTREL_TRY(optional_of(value, json::read_string<Json>)); break;
    case 3:
        options.system_blocks = OSTREL_TRY(optional_of(value, [](const Json& list) {
            return read_list<SystemBlock>(list, read_system_block<Json>);
        }));
        break;
    case 4: options.max_tokens = OSTREL_TRY(optional_of(value, json::read_u32<Json>)); break;
    case 5: options.temperature = OSTREL_TRY(optional_of(value, json::read_f32<Json>)); break;
    case 6: options.response_format = OSTREL_TRY(optional_of(value, read_any<Json>)); break;
    case 7: options.workload_kind = OSTREL_TRY(read_workload_kind(value)); break;
    case 8: options.reasoning = OSTREL_TRY(optional_of(value, json::read_string<Json>)); break;
    }
    return ok();
}

template <class Json>
Result<CacheControl> read_cache_control(const Json& value)
{
    constexpr std::string_view fields[] = {"type"};
    auto reader = OSTREL_TRY(Reader<Json>::open(value, "struct CacheControl", fields));
    CacheControl control;
    while (auto member = OSTREL_TRY(reader.next()))
        if (member->index == 0)
            control.type = OSTREL_TRY(json::read_string(member->value));
    OSTREL_TRY_VOID(reader.require(0));
    return control;
}

template <class Json>
Result<ToolResultImage> read_tool_result_image(const Json& value)
{
    constexpr std::string_view fields[] = {"media_type", "data", "width", "height"};
    auto reader = OSTREL_TRY(Reader<Json>::open(value, "struct ToolResultImage", fields));
    ToolResultImage image;
    while (auto member = OSTREL_TRY(reader.next())) {
        switch (member->index) {
        case 0: image.media_type = OSTREL_TRY(json::read_string(member->value)); break;
        case 1: image.data = OSTREL_TRY(json::read_string(member->value)); break;
        case 2: image.width = OSTREL_TRY(optional_of(member->value, json::read_u32<Json>)); break;
        case 3: image.height = OSTREL_TRY(optional_of(member->value, json::read_u32<Json>)); break;
        }
    }
    OSTREL_TRY_VOID(reader.require(0));
    OSTREL_TRY_VOID(reader.require(1));
    return image;
}

template <class Json>
Result<std::vector<ContentBlock>> read_blocks(const Json& value)
{
    return read_list<ContentBlock>(value, read_content_block<Json>);
}

} // namespace

template <class Json>
Result<ProviderType> read_provider_type(const Json& value)
{
    return static_cast<ProviderType>(OSTREL_TRY(json::read_variant(value, std::span<const std::string_view>(kProviderNames))));
}

template <class Json>
Result<WorkloadKind> read_workload_kind(const Json& value)
{
    constexpr std::string_view expected = "string or map";
    if (value.is_string())
        return static_cast<WorkloadKind>(OSTREL_TRY(json::read_variant(value, std::span<const std::string_view>(kWorkloadNames))));
    if (!value.is_object())
        return fail(json::mismatch(value, expected));
    if (value.size() != 1)
        return fail(decode::invalid_length(value.size(), "map with a single key"));
    const auto only = value.begin();
    std::size_t index = 0;
    while (index < std::size(kWorkloadNames) && kWorkloadNames[index] != only.key())
        ++index;
    if (index == std::size(kWorkloadNames))
        return fail(decode::unknown_variant(only.key(), kWorkloadNames));
    if (!only.value().is_null())
        return fail(json::mismatch(only.value(), "unit variant"));
    return static_cast<WorkloadKind>(index);
}

template <class Json>
Result<SystemBlock> read_system_block(const Json& value)
{
    constexpr std::string_view fields[] = {"text", "cache_control"};
    auto reader = OSTREL_TRY(Reader<Json>::open(value, "struct SystemBlock", fields));
    SystemBlock block;
    while (auto member = OSTREL_TRY(reader.next())) {
        switch (member->index) {
        case 0: block.text = OSTREL_TRY(json::read_string(member->value)); break;
        case 1: block.cache_control = OSTREL_TRY(optional_of(member->value, read_cache_control<Json>)); break;
        }
    }
    OSTREL_TRY_VOID(reader.require(0));
    return block;
}

template <class Json>
Result<ChatAttachment> read_chat_attachment(const Json& value)
{
    constexpr std::string_view fields[] = {"id", "media_type", "data", "width", "height", "name"};
    constexpr std::string_view expected = "struct ChatAttachment";
    // The array form names every field, the optional ones as null.
    if (value.is_array() && value.size() != std::size(fields))
        return fail(decode::invalid_length(value.size(), "struct ChatAttachment with 6 elements"));
    auto reader = OSTREL_TRY(Reader<Json>::open(value, expected, fields));
    ChatAttachment attachment;
    while (auto member = OSTREL_TRY(reader.next())) {
        switch (member->index) {
        case 0: attachment.id = OSTREL_TRY(optional_of(member->value, json::read_string<Json>)); break;
        case 1: attachment.media_type = OSTREL_TRY(json::read_string(member->value)); break;
        case 2: attachment.data = OSTREL_TRY(json::read_string(member->value)); break;
        case 3: attachment.width = OSTREL_TRY(optional_of(member->value, json::read_u32<Json>)); break;
        case 4: attachment.height = OSTREL_TRY(optional_of(member->value, json::read_u32<Json>)); break;
        case 5: attachment.name = OSTREL_TRY(optional_of(member->value, json::read_string<Json>)); break;
        }
    }
    OSTREL_TRY_VOID(reader.require(1));
    OSTREL_TRY_VOID(reader.require(2));
    return attachment;
}

template <class Json>
Result<ChatMessage> read_chat_message(const Json& value)
{
    constexpr std::string_view fields[] = {"role", "content", "attachments"};
    auto reader = OSTREL_TRY(Reader<Json>::open(value, "struct ChatMessage", fields));
    ChatMessage message;
    while (auto member = OSTREL_TRY(reader.next())) {
        switch (member->index) {
        case 0: message.role = OSTREL_TRY(json::read_string(member->value)); break;
        case 1: message.content = OSTREL_TRY(json::read_string(member->value)); break;
        // Left out, there are none; null is refused like any other non-list.
        case 2: message.attachments = OSTREL_TRY(read_list<ChatAttachment>(member->value, read_chat_attachment<Json>)); break;
        }
    }
    OSTREL_TRY_VOID(reader.require(0));
    OSTREL_TRY_VOID(reader.require(1));
    return message;
}

template <class Json>
Result<CompletionRequest> read_completion_request(const Json& value)
{
    OSTREL_TRY_VOID(require_object(value, "struct CompletionRequest"));
    auto reader = OSTREL_TRY(Reader<Json>::open(value, "struct CompletionRequest", kCompletionFields));
    CompletionRequest request;
    while (auto member = OSTREL_TRY(reader.next())) {
        if (member->index == 0)
            request.messages = OSTREL_TRY(read_list<ChatMessage>(member->value, read_chat_message<Json>));
        else if (member->index != json::kUnknownMember)
            OSTREL_TRY_VOID(read_base_field(member->index - 1, member->value, request.options));
    }
    OSTREL_TRY_VOID(reader.require(0));
    return request;
}

template <class Json>
Result<ContentBlock> read_content_block(const Json& value)
{
    if (!value.is_object())
        return fail(json::mismatch(value, "internally tagged enum ContentBlock"));
    const auto tag = value.find("type");
    if (tag == value.end())
        return fail(decode::missing_field("type"));
    const auto kind = OSTREL_TRY(json::read_variant(*tag, std::span<const std::string_view>(kBlockTypes)));
    // Each variant's fields after the tag, which the reader then skips as field 0.
    switch (kind) {
    case 0: {
        constexpr std::string_view fields[] = {"type", "text"};
        auto reader = OSTREL_TRY(Reader<Json>::open(value, "struct Text", fields));
        TextBlock block;
        while (auto member = OSTREL_TRY(reader.next()))
            if (member->index == 1)
                block.text = OSTREL_TRY(json::read_string(member->value));
        OSTREL_TRY_VOID(reader.require(1));
        return block;
    }
    case 1: {
        constexpr std::string_view fields[] = {"type", "id", "name", "input"};
        auto reader = OSTREL_TRY(Reader<Json>::open(value, "struct ToolUse", fields));
        ToolUseBlock block;
        while (auto member = OSTREL_TRY(reader.next())) {
            switch (member->index) {
            case 1: block.id = OSTREL_TRY(json::read_string(member->value)); break;
            case 2: block.name = OSTREL_TRY(json::read_string(member->value)); break;
            case 3: block.input = nlohmann::ordered_json(member->value); break;
            }
        }
        OSTREL_TRY_VOID(reader.require(1));
        OSTREL_TRY_VOID(reader.require(2));
        return block;
    }
    case 2: {
        constexpr std::string_view fields[] = {"type", "tool_use_id", "content", "image", "is_error"};
        auto reader = OSTREL_TRY(Reader<Json>::open(value, "struct ToolResult", fields));
        ToolResultBlock block;
        while (auto member = OSTREL_TRY(reader.next())) {
            switch (member->index) {
            case 1: block.tool_use_id = OSTREL_TRY(json::read_string(member->value)); break;
            case 2: block.content = OSTREL_TRY(json::read_string(member->value)); break;
            case 3: block.image = OSTREL_TRY(optional_of(member->value, read_tool_result_image<Json>)); break;
            case 4: block.is_error = OSTREL_TRY(optional_of(member->value, json::read_bool<Json>)).value_or(false); break;
            }
        }
        OSTREL_TRY_VOID(reader.require(1));
        OSTREL_TRY_VOID(reader.require(2));
        return block;
    }
    case 3: {
        constexpr std::string_view fields[] = {"type", "thinking", "signature"};
        auto reader = OSTREL_TRY(Reader<Json>::open(value, "struct Thinking", fields));
        ThinkingBlock block;
        while (auto member = OSTREL_TRY(reader.next())) {
            switch (member->index) {
            case 1: block.thinking = OSTREL_TRY(json::read_string(member->value)); break;
            case 2: block.signature = OSTREL_TRY(optional_of(member->value, json::read_string<Json>)); break;
            }
        }
        OSTREL_TRY_VOID(reader.require(1));
        return block;
    }
    case 4: {
        constexpr std::string_view fields[] = {"type", "data"};
        auto reader = OSTREL_TRY(Reader<Json>::open(value, "struct RedactedThinking", fields));
        RedactedThinkingBlock block;
        while (auto member = OSTREL_TRY(reader.next()))
            if (member->index == 1)
                block.data = OSTREL_TRY(json::read_string(member->value));
        OSTREL_TRY_VOID(reader.require(1));
        return block;
    }
    default: {
        constexpr std::string_view fields[] = {"type", "media_type", "data", "width", "height"};
        auto reader = OSTREL_TRY(Reader<Json>::open(value, "struct Image", fields));
        ImageBlock block;
        while (auto member = OSTREL_TRY(reader.next())) {
            switch (member->index) {
            case 1: block.media_type = OSTREL_TRY(json::read_string(member->value)); break;
            case 2: block.data = OSTREL_TRY(json::read_string(member->value)); break;
            case 3: block.width = OSTREL_TRY(optional_of(member->value, json::read_u32<Json>)); break;
            case 4: block.height = OSTREL_TRY(optional_of(member->value, json::read_u32<Json>)); break;
            }
        }
        OSTREL_TRY_VOID(reader.require(1));
        OSTREL_TRY_VOID(reader.require(2));
        return block;
    }
    }
}

template <class Json>
Result<LLMChatMessage> read_llm_chat_message(const Json& value)
{
    constexpr std::string_view fields[] = {"role", "content"};
    auto reader = OSTREL_TRY(Reader<Json>::open(value, "struct LLMChatMessage", fields));
    LLMChatMessage message;
    while (auto member = OSTREL_TRY(reader.next())) {
        switch (member->index) {
        case 0: message.role = OSTREL_TRY(json::read_string(member->value)); break;
        case 1: message.content = OSTREL_TRY(read_blocks(member->value)); break;
        }
    }
    OSTREL_TRY_VOID(reader.require(0));
    OSTREL_TRY_VOID(reader.require(1));
    return message;
}

template <class Json>
Result<ChatToolDefinition> read_tool_definition(const Json& value)
{
    constexpr std::string_view fields[] = {"name", "description", "parameters"};
    auto reader = OSTREL_TRY(Reader<Json>::open(value, "struct ChatToolDefinition", fields));
    ChatToolDefinition tool;
    while (auto member = OSTREL_TRY(reader.next())) {
        switch (member->index) {
        case 0: tool.name = OSTREL_TRY(json::read_string(member->value)); break;
        case 1: tool.description = OSTREL_TRY(json::read_string(member->value)); break;
        case 2: tool.parameters = nlohmann::ordered_json(member->value); break;
        }
    }
    for (std::size_t field_idx = 0; field_idx < std::size(fields); ++field_idx)
        OSTREL_TRY_VOID(reader.require(field_idx));
    return tool;
}

template <class Json>
Result<LLMChatRequest> read_llm_chat_request(const Json& value)
{
    OSTREL_TRY_VOID(require_object(value, "struct LLMChatRequest"));
    auto reader = OSTREL_TRY(Reader<Json>::open(value, "struct LLMChatRequest", kChatRequestFields));
    LLMChatRequest request;
    while (auto member = OSTREL_TRY(reader.next())) {
        switch (member->index) {
        case 0: request.current_turn_start = OSTREL_TRY(optional_of(member->value, read_index<Json>)); break;
        case 1: request.messages = OSTREL_TRY(read_list<LLMChatMessage>(member->value, read_llm_chat_message<Json>)); break;
        case 2:
            request.tools = OSTREL_TRY(optional_of(member->value, [](const Json& list) {
                                return read_list<ChatToolDefinition>(list, read_tool_definition<Json>);
                            })).value_or(std::vector<ChatToolDefinition>{});
            break;
        case json::kUnknownMember: break;
        default: OSTREL_TRY_VOID(read_base_field(member->index - 3, member->value, request.options)); break;
        }
    }
    OSTREL_TRY_VOID(reader.require(1));
    return request;
}

template <class Json>
Result<Usage> read_usage(const Json& value)
{
    constexpr std::string_view fields[] = {"input_tokens", "output_tokens", "cache_creation_input_tokens",
                                           "cache_read_input_tokens"};
    auto reader = OSTREL_TRY(Reader<Json>::open(value, "struct Usage", fields));
    Usage usage;
    while (auto member = OSTREL_TRY(reader.next())) {
        switch (member->index) {
        case 0: usage.input_tokens = OSTREL_TRY(json::read_u32(member->value)); break;
        case 1: usage.output_tokens = OSTREL_TRY(json::read_u32(member->value)); break;
        case 2: usage.cache_creation_input_tokens = OSTREL_TRY(optional_of(member->value, json::read_u32<Json>)); break;
        case 3: usage.cache_read_input_tokens = OSTREL_TRY(optional_of(member->value, json::read_u32<Json>)); break;
        }
    }
    OSTREL_TRY_VOID(reader.require(0));
    OSTREL_TRY_VOID(reader.require(1));
    return usage;
}

template <class Json>
Result<CompletionResponse> read_completion_response(const Json& value)
{
    constexpr std::string_view fields[] = {"content", "model", "stop_reason", "usage"};
    auto reader = OSTREL_TRY(Reader<Json>::open(value, "struct CompletionResponse", fields));
    CompletionResponse response;
    while (auto member = OSTREL_TRY(reader.next())) {
        switch (member->index) {
        case 0: response.content = OSTREL_TRY(json::read_string(member->value)); break;
        case 1: response.model = OSTREL_TRY(json::read_string(member->value)); break;
        case 2: response.stop_reason = OSTREL_TRY(optional_of(member->value, json::read_string<Json>)); break;
        case 3: response.usage = OSTREL_TRY(optional_of(member->value, read_usage<Json>)); break;
        }
    }
    OSTREL_TRY_VOID(reader.require(0));
    OSTREL_TRY_VOID(reader.require(1));
    return response;
}

template <class Json>
Result<LLMChatResponse> read_llm_chat_response(const Json& value)
{
    constexpr std::string_view fields[] = {"content", "model", "stop_reason", "usage"};
    auto reader = OSTREL_TRY(Reader<Json>::open(value, "struct LLMChatResponse", fields));
    LLMChatResponse response;
    while (auto member = OSTREL_TRY(reader.next())) {
        switch (member->index) {
        case 0: response.content = OSTREL_TRY(read_blocks(member->value)); break;
        case 1: response.model = OSTREL_TRY(json::read_string(member->value)); break;
        case 2: response.stop_reason = OSTREL_TRY(optional_of(member->value, json::read_string<Json>)); break;
        case 3: response.usage = OSTREL_TRY(optional_of(member->value, read_usage<Json>)); break;
        }
    }
    OSTREL_TRY_VOID(reader.require(0));
    OSTREL_TRY_VOID(reader.require(1));
    return response;
}

template <class Json>
Result<EmbeddingRequest> read_embedding_request(const Json& value)
{
    constexpr std::string_view fields[] = {"input", "model"};
    // The array form is exactly [input, model]; the model may be null but not left off.
    if (value.is_array() && value.size() != std::size(fields))
        return fail(decode::invalid_length(value.size(), "struct EmbeddingRequest with 2 elements"));
    auto reader = OSTREL_TRY(Reader<Json>::open(value, "struct EmbeddingRequest", fields));
    EmbeddingRequest request;
    while (auto member = OSTREL_TRY(reader.next())) {
        switch (member->index) {
        case 0: request.input = OSTREL_TRY(read_string_list(member->value)); break;
        case 1: request.model = OSTREL_TRY(optional_of(member->value, json::read_string<Json>)); break;
        }
    }
    OSTREL_TRY_VOID(reader.require(0));
    return request;
}

Result<ProviderType> decode_json(const nlohmann::ordered_json& value, std::type_identity<ProviderType>)
{
    return read_provider_type(value);
}

Result<CompletionRequest> decode_json(const nlohmann::ordered_json& value, std::type_identity<CompletionRequest>)
{
    return read_completion_request(value);
}

Result<LLMChatRequest> decode_json(const nlohmann::ordered_json& value, std::type_identity<LLMChatRequest>)
{
    return read_llm_chat_request(value);
}

Result<EmbeddingRequest> decode_json(const nlohmann::ordered_json& value, std::type_identity<EmbeddingRequest>)
{
    return read_embedding_request(value);
}

#define OSTREL_PROVIDER_READERS(Json)                                                  \
    template Result<ProviderType> read_provider_type<Json>(const Json&);               \
    template Result<WorkloadKind> read_workload_kind<Json>(const Json&);               \
    template Result<SystemBlock> read_system_block<Json>(const Json&);                 \
    template Result<ChatAttachment> read_chat_attachment<Json>(const Json&);           \
    template Result<ChatMessage> read_chat_message<Json>(const Json&);                 \
    template Result<CompletionRequest> read_completion_request<Json>(const Json&);     \
    template Result<ContentBlock> read_content_block<Json>(const Json&);               \
    template Result<LLMChatMessage> read_llm_chat_message<Json>(const Json&);          \
    template Result<ChatToolDefinition> read_tool_definition<Json>(const Json&);       \
    template Result<LLMChatRequest> read_llm_chat_request<Json>(const Json&);          \
    template Result<Usage> read_usage<Json>(const Json&);                              \
    template Result<CompletionResponse> read_completion_response<Json>(const Json&);   \
    template Result<LLMChatResponse> read_llm_chat_response<Json>(const Json&);        \
    template Result<EmbeddingRequest> read_embedding_request<Json>(const Json&);

OSTREL_PROVIDER_READERS(nlohmann::json)
OSTREL_PROVIDER_READERS(nlohmann::ordered_json)

#undef OSTREL_PROVIDER_READERS

} // namespace ostrel::providers
