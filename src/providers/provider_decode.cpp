/*
 * Decodes the provider requests, responses and their parts from JSON by means of field tables.
 * Each record has a table of rows that pair a JSON key with the reader of its member, and a reader
 * function hands value and table to json::read_record. Nested records are reached through small
 * list and optional readers that call the reader of the element, so a chat request leads to its
 * messages, then their content blocks, then an image or cache control inside them. Failures travel
 * back as a Result. The templates are instantiated at the end for both nlohmann JSON types, and
 * the decode_json overloads are the entries for ordered_json.
 */
#include "providers/provider_decode.hpp"

#include <span>

#include "util/decode_messages.hpp"
#include "util/json/json_fields.hpp"

namespace ostrel::providers {

namespace {

// The position of a name is cast to WorkloadKind, so this order has to follow the enumerators;
// swapping two names would silently swap their meanings.
constexpr std::string_view kWorkloadNames[] = {"ShortTurn", "AgentTurn", "BatchTransform"};
// read_content_block switches on the position in this list: "text" is case 0 and "image", at 5,
// falls to the default. Reordering the names means renumbering the cases.
constexpr std::string_view kBlockTypes[] = {"text", "tool_use", "tool_result", "thinking", "redacted_thinking", "image"};

// Accepts any JSON value, null included, and converts it to ordered_json. From an nlohmann::json
// the members arrive sorted by key, as that type no longer has the order in which they were
// written.
template <class Json>
Result<nlohmann::ordered_json> read_any(const Json& value)
{
    return nlohmann::ordered_json(value);
}

// Reads through the unsigned 64-bit reader, then narrows to the platform's index type.
template <class Json>
Result<std::size_t> read_index(const Json& value)
{
    return static_cast<std::size_t>(OSTREL_TRY(json::read_u64(value)));
}

// A JSON array read element by element; anything else fails wanting a sequence.
template <class T, class Json, class Read>
Result<std::vector<T>> read_list(const Json& value, Read&& read)
{
    // Checked before size(), because nlohmann also gives sizes to other values: an object counts
    // its members and a number counts as 1.
    if (!value.is_array())
        return fail(json::mismatch(value, decode::kSequence));
    std::vector<T> items;
    items.reserve(value.size());
    // Elements are read in order and the first one that fails ends the read, so the caller gets
    // either the whole list or an error, never a partial list.
    for (const auto& item : value)
        items.push_back(OSTREL_TRY(read(item)));
    return items;
}

template <class Json>
Result<std::vector<std::string>> read_string_list(const Json& value)
{
    return read_list<std::string>(value, json::read_string<Json>);
}

// Wraps the outcome of a reader in an optional. json::read_optional takes a pointer, hence the
// address of a value that is present here.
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

// A row that reads its value into the request's options, for the options shared by both requests.
template <class Json, class Request, auto Member, auto Read>
constexpr Field<Request, Json> option(std::string_view name)
{
    // Member and Read are template arguments, so the lambda captures nothing and the row can be a
    // compile-time constant. The value goes into request.options although its key stands at the
    // request's own level.
    return {name, [](const Json& value, Request& request) -> Result<void> {
                auto read = Read(value);
                // On failure the member of the options is left untouched and the reader's own
                // error is passed on.
                if (!read)
                    return fail(std::move(read).error());
                request.options.*Member = std::move(*read);
                return ok();
            }};
}

// The lambda binds the element reader, leaving a reader of one argument as optional_of expects.
// The optional covers the whole list, so an empty list stays distinct from no list.
template <class Json>
Result<std::optional<std::vector<SystemBlock>>> read_optional_system_blocks(const Json& value)
{
    return optional_of(value, [](const Json& list) { return read_list<SystemBlock>(list, read_system_block<Json>); });
}

// Makes a named function out of optional_of with a fixed reader, which lets it stand as a template
// argument in the option rows: with json::read_string it becomes a reader of an optional string.
template <class Json, auto Read>
auto optional_read(const Json& value)
{
    return optional_of(value, Read);
}

// The options of BaseLLMRequest, in their order; the two requests list them after their own.
#define OSTREL_OPTION_ROWS(Request)                                                                               \
    option<Json, Request, &BaseLLMRequest::model, optional_read<Json, json::read_string<Json>>>("model"),           \
        option<Json, Request, &BaseLLMRequest::model_mode, optional_read<Json, json::read_string<Json>>>("model_mode"), \
        option<Json, Request, &BaseLLMRequest::system, optional_read<Json, json::read_string<Json>>>("system"),     \
        option<Json, Request, &BaseLLMRequest::system_blocks, read_optional_system_blocks<Json>>("system_blocks"), \
        option<Json, Request, &BaseLLMRequest::max_tokens, optional_read<Json, json::read_u32<Json>>>("max_tokens"), \
        option<Json, Request, &BaseLLMRequest::temperature, optional_read<Json, json::read_f32<Json>>>("temperature"), \
        option<Json, Request, &BaseLLMRequest::response_format, optional_read<Json, read_any<Json>>>("response_format"), \
        option<Json, Request, &BaseLLMRequest::workload_kind, read_workload_kind<Json>>("workload_kind"),         \
        option<Json, Request, &BaseLLMRequest::reasoning, optional_read<Json, json::read_string<Json>>>("reasoning")

// A variable template, like the other tables here: the row type depends on Json, so nlohmann::json
// and ordered_json each get a table of their own.
template <class Json>
constexpr Field<CacheControl, Json> kCacheControlFields[] = {
    read_only_member<Json, &CacheControl::type>("type", Presence::Required),
};

template <class Json>
Result<CacheControl> read_cache_control(const Json& value)
{
    return json::read_record(value, "struct CacheControl", kCacheControlFields<Json>);
}

template <class Json>
constexpr Field<ToolResultImage, Json> kToolResultImageFields[] = {
    read_only_member<Json, &ToolResultImage::media_type>("media_type", Presence::Required),
    read_only_member<Json, &ToolResultImage::data>("data", Presence::Required),
    read_only_member<Json, &ToolResultImage::width>("width"),
    read_only_member<Json, &ToolResultImage::height>("height"),
};

template <class Json>
Result<ToolResultImage> read_tool_result_image(const Json& value)
{
    return json::read_record(value, "struct ToolResultImage", kToolResultImageFields<Json>);
}

// Shared by request messages and chat responses, so a block type added to read_content_block is
// accepted in both.
template <class Json>
Result<std::vector<ContentBlock>> read_blocks(const Json& value)
{
    return read_list<ContentBlock>(value, read_content_block<Json>);
}

// The tag of a content block, read before the variant and passed over by its table.
template <class Record, class Json>
Result<void> skip_tag(const Json&, Record&)
{
    return ok();
}

template <class Json>
Result<std::optional<CacheControl>> read_optional_cache_control(const Json& value)
{
    return optional_of(value, read_cache_control<Json>);
}

template <class Json>
constexpr Field<SystemBlock, Json> kSystemBlockFields[] = {
    read_only_member<Json, &SystemBlock::text>("text", Presence::Required),
    read_by<Json, &SystemBlock::cache_control, read_optional_cache_control<Json>>("cache_control"),
};

// The number of rows is also the length required of the array form in read_chat_attachment. A row
// added or removed here changes that check by itself, but not the "6 elements" in its message.
template <class Json>
constexpr Field<ChatAttachment, Json> kChatAttachmentFields[] = {
    read_only_member<Json, &ChatAttachment::id>("id"),
    read_only_member<Json, &ChatAttachment::media_type>("media_type", Presence::Required),
    read_only_member<Json, &ChatAttachment::data>("data", Presence::Required),
    read_only_member<Json, &ChatAttachment::width>("width"),
    read_only_member<Json, &ChatAttachment::height>("height"),
    read_only_member<Json, &ChatAttachment::name>("name"),
};

template <class Json>
Result<std::vector<ChatAttachment>> read_attachments(const Json& value)
{
    return read_list<ChatAttachment>(value, read_chat_attachment<Json>);
}

// `attachments` left out: there are none; null is refused like any other non-list.
template <class Json>
constexpr Field<ChatMessage, Json> kChatMessageFields[] = {
    read_only_member<Json, &ChatMessage::role>("role", Presence::Required),
    read_only_member<Json, &ChatMessage::content>("content", Presence::Required),
    read_by<Json, &ChatMessage::attachments, read_attachments<Json>>("attachments"),
};

template <class Json>
Result<std::vector<ChatMessage>> read_chat_messages(const Json& value)
{
    return read_list<ChatMessage>(value, read_chat_message<Json>);
}

// The shared option rows come from the macro, so an option added there appears in both this table
// and that of the chat request.
template <class Json>
constexpr Field<CompletionRequest, Json> kCompletionFields[] = {
    read_by<Json, &CompletionRequest::messages, read_chat_messages<Json>>("messages", Presence::Required),
    OSTREL_OPTION_ROWS(CompletionRequest),
};

// The "type" row is not marked required: read_content_block has already found and checked the tag
// by the time a block table is used.
template <class Json>
constexpr Field<TextBlock, Json> kTextBlockFields[] = {
    {"type", skip_tag<TextBlock, Json>},
    read_only_member<Json, &TextBlock::text>("text", Presence::Required),
};

template <class Json>
constexpr Field<ToolUseBlock, Json> kToolUseBlockFields[] = {
    {"type", skip_tag<ToolUseBlock, Json>},
    read_only_member<Json, &ToolUseBlock::id>("id", Presence::Required),
    read_only_member<Json, &ToolUseBlock::name>("name", Presence::Required),
    read_only_member<Json, &ToolUseBlock::input>("input"),
};

template <class Json>
Result<std::optional<ToolResultImage>> read_optional_image(const Json& value)
{
    return optional_of(value, read_tool_result_image<Json>);
}

// Null or left out: not an error.
template <class Json>
Result<bool> read_is_error(const Json& value)
{
    // The two layers are undone in turn: a failed read leaves with its error, then a missing
    // optional becomes false. A value of the wrong kind is therefore an error and not a quiet
    // false.
    return OSTREL_TRY(optional_of(value, json::read_bool<Json>)).value_or(false);
}

template <class Json>
constexpr Field<ToolResultBlock, Json> kToolResultBlockFields[] = {
    {"type", skip_tag<ToolResultBlock, Json>},
    read_only_member<Json, &ToolResultBlock::tool_use_id>("tool_use_id", Presence::Required),
    read_only_member<Json, &ToolResultBlock::content>("content", Presence::Required),
    read_by<Json, &ToolResultBlock::image, read_optional_image<Json>>("image"),
    read_by<Json, &ToolResultBlock::is_error, read_is_error<Json>>("is_error"),
};

template <class Json>
constexpr Field<ThinkingBlock, Json> kThinkingBlockFields[] = {
    {"type", skip_tag<ThinkingBlock, Json>},
    read_only_member<Json, &ThinkingBlock::thinking>("thinking", Presence::Required),
    read_only_member<Json, &ThinkingBlock::signature>("signature"),
};

template <class Json>
constexpr Field<RedactedThinkingBlock, Json> kRedactedThinkingBlockFields[] = {
    {"type", skip_tag<RedactedThinkingBlock, Json>},
    read_only_member<Json, &RedactedThinkingBlock::data>("data", Presence::Required),
};

template <class Json>
constexpr Field<ImageBlock, Json> kImageBlockFields[] = {
    {"type", skip_tag<ImageBlock, Json>},
    read_only_member<Json, &ImageBlock::media_type>("media_type", Presence::Required),
    read_only_member<Json, &ImageBlock::data>("data", Presence::Required),
    read_only_member<Json, &ImageBlock::width>("width"),
    read_only_member<Json, &ImageBlock::height>("height"),
};

// The content goes through read_blocks and so must be a list of tagged blocks; a bare string is
// refused with a mismatch that asks for a sequence.
template <class Json>
constexpr Field<LLMChatMessage, Json> kLLMChatMessageFields[] = {
    read_only_member<Json, &LLMChatMessage::role>("role", Presence::Required),
    read_by<Json, &LLMChatMessage::content, read_blocks<Json>>("content", Presence::Required),
};

template <class Json>
constexpr Field<ChatToolDefinition, Json> kToolDefinitionFields[] = {
    read_only_member<Json, &ChatToolDefinition::name>("name", Presence::Required),
    read_only_member<Json, &ChatToolDefinition::description>("description", Presence::Required),
    read_only_member<Json, &ChatToolDefinition::parameters>("parameters", Presence::Required),
};

template <class Json>
Result<std::optional<std::size_t>> read_optional_index(const Json& value)
{
    return optional_of(value, read_index<Json>);
}

template <class Json>
Result<std::vector<LLMChatMessage>> read_llm_chat_messages(const Json& value)
{
    return read_list<LLMChatMessage>(value, read_llm_chat_message<Json>);
}

// Null or left out: no tools.
template <class Json>
Result<std::vector<ChatToolDefinition>> read_tools(const Json& value)
{
    // The fallback replaces an absent list alone. A list with one bad definition still fails as a
    // whole, and the request with it.
    return OSTREL_TRY(optional_of(value, [](const Json& list) {
               return read_list<ChatToolDefinition>(list, read_tool_definition<Json>);
           })).value_or(std::vector<ChatToolDefinition>{});
}

// The tools use read_tools, whose result is a plain vector, while current_turn_start stays
// optional, so a missing index can be told from index 0.
template <class Json>
constexpr Field<LLMChatRequest, Json> kChatRequestFields[] = {
    read_by<Json, &LLMChatRequest::current_turn_start, read_optional_index<Json>>("current_turn_start"),
    read_by<Json, &LLMChatRequest::messages, read_llm_chat_messages<Json>>("messages", Presence::Required),
    read_by<Json, &LLMChatRequest::tools, read_tools<Json>>("tools"),
    OSTREL_OPTION_ROWS(LLMChatRequest),
};

#undef OSTREL_OPTION_ROWS

template <class Json>
constexpr Field<Usage, Json> kUsageFields[] = {
    read_only_member<Json, &Usage::input_tokens>("input_tokens", Presence::Required),
    read_only_member<Json, &Usage::output_tokens>("output_tokens", Presence::Required),
    read_only_member<Json, &Usage::cache_creation_input_tokens>("cache_creation_input_tokens"),
    read_only_member<Json, &Usage::cache_read_input_tokens>("cache_read_input_tokens"),
};

// Leaving usage out is accepted, but a usage object that is given goes through read_usage, whose
// table requires both input_tokens and output_tokens; an empty object does not count as absent.
template <class Json>
Result<std::optional<Usage>> read_optional_usage(const Json& value)
{
    return optional_of(value, read_usage<Json>);
}

template <class Json>
constexpr Field<CompletionResponse, Json> kCompletionResponseFields[] = {
    read_only_member<Json, &CompletionResponse::content>("content", Presence::Required),
    read_only_member<Json, &CompletionResponse::model>("model", Presence::Required),
    read_only_member<Json, &CompletionResponse::stop_reason>("stop_reason"),
    read_by<Json, &CompletionResponse::usage, read_optional_usage<Json>>("usage"),
};

template <class Json>
constexpr Field<LLMChatResponse, Json> kLLMChatResponseFields[] = {
    read_by<Json, &LLMChatResponse::content, read_blocks<Json>>("content", Presence::Required),
    read_only_member<Json, &LLMChatResponse::model>("model", Presence::Required),
    read_only_member<Json, &LLMChatResponse::stop_reason>("stop_reason"),
    read_by<Json, &LLMChatResponse::usage, read_optional_usage<Json>>("usage"),
};

// Two rows, and read_embedding_request takes the exact length of its array form from that count.
// Their order is the order of the elements, input first.
template <class Json>
constexpr Field<EmbeddingRequest, Json> kEmbeddingRequestFields[] = {
    read_by<Json, &EmbeddingRequest::input, read_string_list<Json>>("input", Presence::Required),
    read_only_member<Json, &EmbeddingRequest::model>("model"),
};

} // namespace

template <class Json>
Result<ProviderType> read_provider_type(const Json& value)
{
    // The variant's position in EnumNames becomes the enumerator, so those names have to stand in
    // the order of the enumerator values, counted from zero.
    return static_cast<ProviderType>(OSTREL_TRY(json::read_variant(value, std::span<const std::string_view>(EnumNames<ProviderType>::names))));
}

// Takes two spellings of the same choice: "AgentTurn" and {"AgentTurn": null} both give position
// 1. Anything else fails, null included, because the option row calls this reader without an
// optional around it.
template <class Json>
Result<WorkloadKind> read_workload_kind(const Json& value)
{
    constexpr std::string_view expected = "string or map";
    if (value.is_string())
        return static_cast<WorkloadKind>(OSTREL_TRY(json::read_variant(value, std::span<const std::string_view>(kWorkloadNames))));
    if (!value.is_object())
        return fail(json::mismatch(value, expected));
    // Refuses the empty object as well as one with several keys, which guarantees that begin()
    // below points at a member.
    if (value.size() != 1)
        return fail(decode::invalid_length(value.size(), "map with a single key"));
    const auto only = value.begin();
    std::size_t index = 0;
    // The bound is tested before the name is read, so an unknown key stops at index 3 without
    // reading past the list; "BatchTransform" stops at 2.
    while (index < std::size(kWorkloadNames) && kWorkloadNames[index] != only.key())
        ++index;
    if (index == std::size(kWorkloadNames))
        return fail(decode::unknown_variant(only.key(), kWorkloadNames));
    // The key is judged first and its value second: {"Other": 1} is reported as an unknown
    // variant, {"ShortTurn": 1} as a wrong value.
    if (!only.value().is_null())
        return fail(json::mismatch(only.value(), "unit variant"));
    return static_cast<WorkloadKind>(index);
}

template <class Json>
Result<SystemBlock> read_system_block(const Json& value)
{
    return json::read_record(value, "struct SystemBlock", kSystemBlockFields<Json>);
}

template <class Json>
Result<ChatAttachment> read_chat_attachment(const Json& value)
{
    // The array form names every field, the optional ones as null.
    if (value.is_array() && value.size() != std::size(kChatAttachmentFields<Json>))
        return fail(decode::invalid_length(value.size(), "struct ChatAttachment with 6 elements"));
    return json::read_record(value, "struct ChatAttachment", kChatAttachmentFields<Json>);
}

template <class Json>
Result<ChatMessage> read_chat_message(const Json& value)
{
    return json::read_record(value, "struct ChatMessage", kChatMessageFields<Json>);
}

template <class Json>
Result<CompletionRequest> read_completion_request(const Json& value)
{
    // Has to run before the table is applied: an array is turned away here and never gets matched
    // to the rows by position.
    OSTREL_TRY_VOID(require_object(value, "struct CompletionRequest"));
    return json::read_record(value, "struct CompletionRequest", kCompletionFields<Json>);
}

template <class Json>
Result<ContentBlock> read_content_block(const Json& value)
{
    // There is no array form for a block, since the tag that selects the variant is looked up by
    // its key.
    if (!value.is_object())
        return fail(json::mismatch(value, "internally tagged enum ContentBlock"));
    const auto tag = value.find("type");
    if (tag == value.end())
        return fail(decode::missing_field("type"));
    // An unlisted tag fails here, so the switch sees positions 0 to 5 and nothing else.
    const auto kind = OSTREL_TRY(json::read_variant(*tag, std::span<const std::string_view>(kBlockTypes)));
    // Each variant's fields after the tag, which its table passes over.
    switch (kind) {
    // The whole object is passed on, tag included, which is why each block table carries a row for
    // "type".
    case 0: return ContentBlock(OSTREL_TRY(json::read_record(value, "struct Text", kTextBlockFields<Json>)));
    case 1: return ContentBlock(OSTREL_TRY(json::read_record(value, "struct ToolUse", kToolUseBlockFields<Json>)));
    case 2: return ContentBlock(OSTREL_TRY(json::read_record(value, "struct ToolResult", kToolResultBlockFields<Json>)));
    case 3: return ContentBlock(OSTREL_TRY(json::read_record(value, "struct Thinking", kThinkingBlockFields<Json>)));
    case 4:
        return ContentBlock(OSTREL_TRY(json::read_record(value, "struct RedactedThinking", kRedactedThinkingBlockFields<Json>)));
    // The default stands for position 5, "image". A seventh name in kBlockTypes without a case of
    // its own would be read as an image.
    default: return ContentBlock(OSTREL_TRY(json::read_record(value, "struct Image", kImageBlockFields<Json>)));
    }
}

template <class Json>
Result<LLMChatMessage> read_llm_chat_message(const Json& value)
{
    return json::read_record(value, "struct LLMChatMessage", kLLMChatMessageFields<Json>);
}

template <class Json>
Result<ChatToolDefinition> read_tool_definition(const Json& value)
{
    return json::read_record(value, "struct ChatToolDefinition", kToolDefinitionFields<Json>);
}

template <class Json>
Result<LLMChatRequest> read_llm_chat_request(const Json& value)
{
    // The same guard as for a completion request: the options share the top level with messages
    // and tools, so they are looked up by name.
    OSTREL_TRY_VOID(require_object(value, "struct LLMChatRequest"));
    return json::read_record(value, "struct LLMChatRequest", kChatRequestFields<Json>);
}

template <class Json>
Result<Usage> read_usage(const Json& value)
{
    return json::read_record(value, "struct Usage", kUsageFields<Json>);
}

template <class Json>
Result<CompletionResponse> read_completion_response(const Json& value)
{
    return json::read_record(value, "struct CompletionResponse", kCompletionResponseFields<Json>);
}

template <class Json>
Result<LLMChatResponse> read_llm_chat_response(const Json& value)
{
    return json::read_record(value, "struct LLMChatResponse", kLLMChatResponseFields<Json>);
}

template <class Json>
Result<EmbeddingRequest> read_embedding_request(const Json& value)
{
    // The array form is exactly [input, model]; the model may be null but not left off.
    if (value.is_array() && value.size() != std::size(kEmbeddingRequestFields<Json>))
        return fail(decode::invalid_length(value.size(), "struct EmbeddingRequest with 2 elements"));
    return json::read_record(value, "struct EmbeddingRequest", kEmbeddingRequestFields<Json>);
}

// The second argument carries no data. It selects the overload by the wanted type, as C++
// functions cannot be overloaded on their return type alone.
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

// The reader bodies live in this source, so other sources can link only to the instantiations
// listed here. A new reader meant for use elsewhere needs its line in this list.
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

// Expanded for both JSON types; dropping one would leave callers with that type without a
// definition at link time.
OSTREL_PROVIDER_READERS(nlohmann::json)
OSTREL_PROVIDER_READERS(nlohmann::ordered_json)

#undef OSTREL_PROVIDER_READERS

} // namespace ostrel::providers
