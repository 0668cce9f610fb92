/*
 * Turns a request into the JSON text that is posted to the cloud proxy. Both builders take the
 * request by value, measure what they need, move its texts into an ordered JSON document and write
 * that out once through `serialise`. Because the texts are moved, any measuring of the request has
 * to come before the conversion. Keys are written in insertion order, so the order of the
 * assignments and of the `write_system_field` and `write_request_options` calls is the order on
 * the wire. The chat builder also filters thinking blocks, places the cache marker and enforces
 * the size limit.
 */
#include "providers/cloud_request_body.hpp"

#include <exception>

#include <nlohmann/json.hpp>

#include "util/str_cat.hpp"

namespace ostrel::providers {

namespace {

using nlohmann::ordered_json;

// Used for measuring only, never for the body itself. It replaces bytes that are not UTF-8 instead
// of throwing, so sizes can be taken before the strict `serialise` reports such text as a failure.
std::string compact(const ordered_json& value)
{
    return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// The one serialisation of a body; strict, so text that is not UTF-8 fails instead of being
// altered. The text is reserved at `expected_size` first: a string that doubles its way up to
// 9 MB would hold its old and new buffers at once, up to three times the body, on top of the
// document being written.
Result<std::string> serialise(const ordered_json& body, std::size_t expected_size)
{
    std::string text;
    text.reserve(expected_size);
    try {
        // The library's own `dump` returns a new string and offers no way to reserve it, so the
        // writer underneath is used directly. It lives in the `detail` namespace, which is not
        // public interface, so an upgrade of the library may need a change here.
        nlohmann::detail::serializer<ordered_json> writer(nlohmann::detail::output_adapter<char>(text), ' ',
                                                          ordered_json::error_handler_t::strict);
        writer.dump(body, false, false, 0);
    } catch (const std::exception& error) {
        // The strict handler throws on text that is not UTF-8. Catching it here keeps the builders
        // to their contract of returning failures as results.
        return fail("The request could not be written as JSON: ", error.what());
    }
    return text;
}

// A little more than the body will take: the conversation's bytes and a margin per block for
// the keys around them.
std::size_t expected_body_size(std::size_t conversation_bytes, std::size_t blocks)
{
    // Only a reservation: a body that turns out longer, for example through escaped quotes and
    // newlines, still grows as needed. For 10,000 bytes in 5 blocks it is 10,000 + 1,024 + 800 =
    // 11,824.
    return conversation_bytes + 1024 + 160 * blocks;
}

ordered_json base64_source(std::string media_type, std::string data)
{
    ordered_json source = ordered_json::object();
    source["type"] = "base64";
    source["media_type"] = std::move(media_type);
    source["data"] = std::move(data);
    return source;
}

ordered_json image_wire(std::string media_type, std::string data)
{
    ordered_json block = ordered_json::object();
    block["type"] = "image";
    block["source"] = base64_source(std::move(media_type), std::move(data));
    return block;
}

ordered_json text_wire(std::string text)
{
    ordered_json block = ordered_json::object();
    block["type"] = "text";
    block["text"] = std::move(text);
    return block;
}

// `content_block_to_wire`: none for a block that this message does not send.
std::optional<ordered_json> content_block_to_wire(ContentBlock&& content, bool replay)
{
    // The alternatives are tried in turn and the matching one has its texts moved out, so
    // `content` must not be read for them afterwards. `replay` matters only to the two thinking
    // kinds.
    if (auto* text = std::get_if<TextBlock>(&content))
        return text_wire(std::move(text->text));
    if (auto* use = std::get_if<ToolUseBlock>(&content)) {
        ordered_json block = ordered_json::object();
        block["type"] = "tool_use";
        block["id"] = std::move(use->id);
        block["name"] = std::move(use->name);
        block["input"] = std::move(use->input);
        return block;
    }
    if (auto* result = std::get_if<ToolResultBlock>(&content)) {
        ordered_json block = ordered_json::object();
        block["type"] = "tool_result";
        block["tool_use_id"] = std::move(result->tool_use_id);
        // With an image, "content" becomes an array of the image followed by the text, even if the
        // text is empty; without one it stays a plain string.
        if (result->image) {
            ordered_json parts = ordered_json::array();
            parts.push_back(image_wire(std::move(result->image->media_type), std::move(result->image->data)));
            parts.push_back(text_wire(std::move(result->content)));
            block["content"] = std::move(parts);
        } else {
            block["content"] = std::move(result->content);
        }
        block["is_error"] = result->is_error;
        return block;
    }
    if (auto* thinking = std::get_if<ThinkingBlock>(&content)) {
        // A signature is required as well as `replay`; a block without one is dropped from the
        // body, though its bytes were already counted by `conversation_size`.
        if (!replay || !thinking->signature)
            return std::nullopt;
        ordered_json block = ordered_json::object();
        block["type"] = "thinking";
        block["thinking"] = std::move(thinking->thinking);
        block["signature"] = std::move(*thinking->signature);
        return block;
    }
    if (auto* redacted = std::get_if<RedactedThinkingBlock>(&content)) {
        if (!replay)
            return std::nullopt;
        ordered_json block = ordered_json::object();
        block["type"] = "redacted_thinking";
        block["data"] = std::move(redacted->data);
        return block;
    }
    // The last alternative, taken without a test. A new kind of `ContentBlock` needs its own
    // branch above, or `std::get` throws here; `conversation_size` ends the same way.
    auto& image = std::get<ImageBlock>(content);
    return image_wire(std::move(image.media_type), std::move(image.data));
}

// `system_block_to_wire`.
ordered_json system_block_to_wire(SystemBlock&& system)
{
    ordered_json block = text_wire(std::move(system.text));
    if (system.cache_control) {
        ordered_json marker = ordered_json::object();
        marker["type"] = std::move(system.cache_control->type);
        block["cache_control"] = std::move(marker);
    }
    return block;
}

// `write_system_field`.
void write_system_field(ordered_json& body, BaseLLMRequest& options)
{
    // Blocks win over plain text, and the test is for presence, not for content: an empty list is
    // sent as "system": [] and the text is then ignored.
    if (options.system_blocks) {
        ordered_json blocks = ordered_json::array();
        for (auto& system : *options.system_blocks)
            blocks.push_back(system_block_to_wire(std::move(system)));
        body["system"] = std::move(blocks);
    } else if (options.system) {
        body["system"] = std::move(*options.system);
    }
}

// `write_request_options`.
void write_request_options(ordered_json& body, BaseLLMRequest& options)
{
    if (options.model_mode)
        body["model_mode"] = std::move(*options.model_mode);
    if (options.reasoning)
        body["reasoning"] = std::move(*options.reasoning);
    body["client_protocol"] = kCloudClientProtocol;
}

// Matches both "thinking" and "redacted_thinking", the two wire types that must not receive the
// marker.
bool is_thinking_type(const std::string& type) { return type.find("thinking") != std::string::npos; }

// The block of the last message that carries the prompt-cache marker, or none.
ordered_json* cache_breakpoint_block(ordered_json& wire_messages)
{
    // Works on the converted messages, so blocks that were left out cannot be chosen. The pointer
    // leads into `wire_messages` and is valid only until that array is changed or moved.
    if (wire_messages.empty())
        return nullptr;
    auto& content = wire_messages.back()["content"];
    // For a last message of text, tool_result, image this pass walks backwards and picks the
    // tool_result.
    for (auto block = content.rbegin(); block != content.rend(); ++block) {
        const auto& type = (*block)["type"].get_ref<const std::string&>();
        if (type != "image" && !is_thinking_type(type))
            return &*block;
    }
    // Reached when the message holds nothing but images and thinking, or nothing at all: the last
    // image is taken, and an empty content array gives null.
    for (auto block = content.rbegin(); block != content.rend(); ++block)
        if (!is_thinking_type((*block)["type"].get_ref<const std::string&>()))
            return &*block;
    return nullptr;
}

} // namespace

std::size_t conversation_size(const LLMChatRequest& request)
{
    std::size_t size = 0;
    for (const auto& message : request.messages) {
        for (const auto& content : message.content) {
            // Lengths are raw bytes before JSON escaping, so the serialised body can be longer
            // than this sum. An image counts with its Base64 length, as that is what is sent.
            if (const auto* text = std::get_if<TextBlock>(&content))
                size += text->text.size();
            else if (const auto* use = std::get_if<ToolUseBlock>(&content))
                size += use->name.size() + compact(use->input).size();
            else if (const auto* result = std::get_if<ToolResultBlock>(&content))
                size += result->content.size() + (result->image ? result->image->data.size() : 0);
            else if (const auto* thinking = std::get_if<ThinkingBlock>(&content))
                size += thinking->thinking.size();
            else if (const auto* redacted = std::get_if<RedactedThinkingBlock>(&content))
                size += redacted->data.size();
            else
                size += std::get<ImageBlock>(content).data.size();
        }
    }
    return size;
}

Result<std::string> build_complete_body(CompletionRequest request)
{
    ordered_json messages = ordered_json::array();
    for (auto& message : request.messages) {
        ordered_json wire = ordered_json::object();
        wire["role"] = std::move(message.role);
        wire["content"] = std::move(message.content);
        messages.push_back(std::move(wire));
    }
    ordered_json body = ordered_json::object();
    body["messages"] = std::move(messages);
    body["max_tokens"] = request.options.max_tokens.value_or(kCloudDefaultMaxTokens);
    // Measured in `body`, because the request's own strings have been moved away by now. The 32
    // bytes allow for the role and the keys around each message.
    std::size_t text_bytes = 0;
    for (const auto& message : body["messages"])
        text_bytes += message["content"].get_ref<const std::string&>().size() + 32;
    write_system_field(body, request.options);
    write_request_options(body, request.options);
    return serialise(body, expected_body_size(text_bytes, 0));
}

Result<std::string> build_chat_body(LLMChatRequest request)
{
    // Both values must be taken while the request is still intact. Thinking that is later left out
    // counts too, so whether a marker is set does not depend on `replay`.
    const std::size_t conversation_bytes = conversation_size(request);
    const bool mark_cache = !request.messages.empty() && conversation_bytes >= CACHE_BREAKPOINT_MIN_BYTES;
    std::size_t blocks = 0;
    for (const auto& message : request.messages)
        blocks += message.content.size() + 1;
    // What the body holds beyond the conversation: the system text or blocks and the tools.
    std::size_t other_bytes = request.options.system ? request.options.system->size() : 0;
    if (request.options.system_blocks)
        for (const auto& system : *request.options.system_blocks)
            other_bytes += system.text.size() + 64;
    for (const auto& tool : request.tools)
        other_bytes += tool.name.size() + tool.description.size() + compact(tool.parameters).size() + 64;

    ordered_json messages = ordered_json::array();
    for (std::size_t message_idx = 0; message_idx < request.messages.size(); ++message_idx) {
        auto& message = request.messages[message_idx];
        // The comparison is strict: with a turn start of 2, an assistant message at index 3 sends
        // its thinking back, while those at index 1 or 2 do not. Without a turn start no thinking
        // is sent.
        const bool replay = message.role == "assistant" && request.current_turn_start &&
                            message_idx > *request.current_turn_start;
        ordered_json content = ordered_json::array();
        // A message whose blocks are all left out is still sent, with an empty "content" array, so
        // the messages keep their number and order.
        for (auto& block : message.content)
            if (auto wire = content_block_to_wire(std::move(block), replay))
                content.push_back(std::move(*wire));
        ordered_json wire = ordered_json::object();
        wire["role"] = std::move(message.role);
        wire["content"] = std::move(content);
        messages.push_back(std::move(wire));
    }
    // The request's own copies are gone now; only the body holds the texts.
    request.messages.clear();
    // Clearing alone keeps the vector's storage; this asks for it to be released before the large
    // body text is allocated.
    request.messages.shrink_to_fit();

    // Must come before `messages` is moved into the body, while the returned pointer still leads
    // to a live block.
    if (mark_cache)
        if (auto* block = cache_breakpoint_block(messages))
            (*block)["cache_control"] = ordered_json{{"type", "ephemeral"}};

    ordered_json body = ordered_json::object();
    body["messages"] = std::move(messages);
    body["max_tokens"] = request.options.max_tokens.value_or(kCloudDefaultMaxTokens);
    // An empty tool list leaves the key out altogether instead of sending an empty array.
    if (!request.tools.empty()) {
        ordered_json tools = ordered_json::array();
        for (auto& tool : request.tools) {
            ordered_json wire = ordered_json::object();
            wire["name"] = std::move(tool.name);
            wire["description"] = std::move(tool.description);
            wire["input_schema"] = std::move(tool.parameters);
            tools.push_back(std::move(wire));
        }
        body["tools"] = std::move(tools);
    }
    write_system_field(body, request.options);
    write_request_options(body, request.options);

    auto text = OSTREL_TRY(serialise(body, expected_body_size(conversation_bytes + other_bytes, blocks)));
    // Checked on the finished text, so escapes, keys, tools and the system text all count. A body
    // of exactly 9,500,000 bytes still passes.
    if (text.size() > CLOUD_BODY_LIMIT)
        return fail("Request is too large to send (", text.size() / 1'048'576,
                    " MB, limit 10 MB). Remove some attached images or start a new conversation.");
    return text;
}

} // namespace ostrel::providers
