/*
 * Rebuilds a conversation as a flat JSON array in a single pass over the messages. The blocks of a
 * message are sorted by kind: tool results go straight to the output, while texts, tool calls and
 * thinking are collected until the message ends. What was collected then decides the shape of the
 * message's own entry, with tool calls taking precedence over plain text. Tools are converted
 * separately, one entry for each definition.
 */
#include "providers/openai_conversion.hpp"

#include "util/log.hpp"

namespace ostrel::providers {

namespace {

std::string image_placeholder(const std::string& media_type) { return "[attached image: " + media_type + "]"; }

// Separators go between parts, not after the last, and an empty part still gets its line: "a", ""
// and "b" give "a\n\nb". An empty list gives an empty text.
std::string join_lines(const std::vector<std::string>& parts)
{
    std::string joined;
    for (std::size_t part_idx = 0; part_idx < parts.size(); ++part_idx) {
        if (part_idx > 0)
            joined += '\n';
        joined += parts[part_idx];
    }
    return joined;
}

// nlohmann reads a braced list of pairs that each start with a string as an object, so this is one
// object with two members.
nlohmann::ordered_json text_part(std::string text) { return {{"type", "text"}, {"text", std::move(text)}}; }

} // namespace

std::vector<std::string> collect_text_parts(const std::vector<nlohmann::ordered_json>& parts)
{
    std::vector<std::string> texts;
    for (const auto& part : parts) {
        if (!part.is_object())
            continue;
        auto text = part.find("text");
        if (text != part.end() && text->is_string())
            texts.push_back(text->get<std::string>());
    }
    return texts;
}

nlohmann::ordered_json convert_messages_openai(const std::vector<LLMChatMessage>& messages,
                                               const std::optional<std::string>& system, bool arguments_as_text,
                                               bool replay_reasoning, std::size_t replay_after)
{
    auto logger = log::get("ostrel_lib::providers");
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    if (system)
        out.push_back({{"role", "system"}, {"content", *system}});

    for (std::size_t message_idx = 0; message_idx < messages.size(); ++message_idx) {
        const auto& message = messages[message_idx];
        std::vector<nlohmann::ordered_json> text_parts;
        nlohmann::ordered_json tool_calls = nlohmann::ordered_json::array();
        std::vector<std::string> reasoning;
        bool had_thinking = false;

        for (const auto& block : message.content) {
            if (const auto* text = std::get_if<TextBlock>(&block)) {
                text_parts.push_back(text_part(text->text));
            } else if (const auto* use = std::get_if<ToolUseBlock>(&block)) {
                // As text, the input is dumped without indentation, and the replace handler puts
                // U+FFFD for invalid UTF-8 where the default handler would throw.
                nlohmann::ordered_json arguments =
                    arguments_as_text ? nlohmann::ordered_json(use->input.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace))
                                      : use->input;
                tool_calls.push_back({{"id", use->id},
                                      {"type", "function"},
                                      {"function", {{"name", use->name}, {"arguments", std::move(arguments)}}}});
            } else if (const auto* result = std::get_if<ToolResultBlock>(&block)) {
                // A copy, so that adding the placeholder leaves the caller's message as it was.
                std::string content = result->content;
                if (result->image) {
                    content += '\n';
                    content += image_placeholder(result->image->media_type);
                    logger->warn("[convert_messages_openai] tool_result image on a no-vision path — degraded to a placeholder");
                }
                out.push_back({{"role", "tool"}, {"tool_call_id", result->tool_use_id}, {"content", std::move(content)}});
            } else if (const auto* thinking = std::get_if<ThinkingBlock>(&block)) {
                reasoning.push_back(thinking->thinking);
                had_thinking = true;
            } else if (const auto* image = std::get_if<ImageBlock>(&block)) {
                text_parts.push_back(text_part(image_placeholder(image->media_type)));
                logger->warn("[convert_messages_openai] Image block on a no-vision path — degraded to a placeholder "
                             "(pipeline should have done this upstream)");
            }
            // Redacted thinking is opaque to this server and dropped.
        }

        // Tool calls are tested first, so texts beside them are carried only through the replay
        // branch below; the plain text branch is not reached for such a message.
        if (!tool_calls.empty()) {
            nlohmann::ordered_json call = {{"role", "assistant"}};
            // The comparison is strict: with replay_after 4, the message at index 4 is sent
            // without its texts and thinking, and index 5 is the first that may carry them.
            if (message.role == "assistant" && replay_reasoning && message_idx > replay_after) {
                std::string text = join_lines(collect_text_parts(text_parts));
                if (!text.empty())
                    call["content"] = std::move(text);
                // The flag records that a thinking block was there, even an empty one: a single
                // empty block still yields "reasoning_content" with an empty text, whereas an
                // empty "content" is left out.
                if (had_thinking) {
                    std::string joined;
                    for (const auto& piece : reasoning)
                        joined += piece;
                    call["reasoning_content"] = std::move(joined);
                }
            }
            call["tool_calls"] = std::move(tool_calls);
            out.push_back(std::move(call));
        } else if (!text_parts.empty()) {
            out.push_back({{"role", message.role}, {"content", join_lines(collect_text_parts(text_parts))}});
        }
    }
    return out;
}

nlohmann::ordered_json convert_tools_openai(const std::vector<ChatToolDefinition>& tools)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& tool : tools)
        out.push_back({{"type", "function"},
                       {"function", {{"name", tool.name}, {"description", tool.description}, {"parameters", tool.parameters}}}});
    return out;
}

} // namespace ostrel::providers
