/*
 * Builds provider messages from short calls and flattens message lists into text that can be
 * compared with ==. The builders fix the fields that tests seldom vary, such as the signature and
 * the tool input. The flattened form leaves out ids, image sizes and thinking text, so a test that
 * depends on those must check them itself.
 */
#pragma once

// Request messages for the chat-turn tests: built from a few blocks, and written back as one line
// per message so a table can say what a list must look like after an operation.

#include <string>
#include <vector>

#include "providers/llm_provider.hpp"

namespace ostrel::chat_turn::testing {

using providers::ContentBlock;
using providers::ImageBlock;
using providers::LLMChatMessage;
using providers::RedactedThinkingBlock;
using providers::TextBlock;
using providers::ThinkingBlock;
using providers::ToolResultBlock;
using providers::ToolResultImage;
using providers::ToolUseBlock;

inline ContentBlock text(std::string value) { return TextBlock{std::move(value)}; }
inline ContentBlock thinking(std::string value) { return ThinkingBlock{std::move(value), "sig"}; }
inline ContentBlock redacted() { return RedactedThinkingBlock{"opaque"}; }
// The id derives from the name, so result("call-search", ...) answers tool_use("search"); two uses
// of one tool share an id.
inline ContentBlock tool_use(std::string name) { return ToolUseBlock{"call-" + name, name, {{"query", "x"}}}; }
// Dimensions and data length are independent: a test can pair a 100 x 100 picture with 4,000,000
// bytes of data.
inline ContentBlock image(std::uint32_t width, std::uint32_t height, std::size_t bytes = 8)
{
    return ImageBlock{"image/png", std::string(bytes, 'A'), width, height};
}
inline ContentBlock result(std::string id, std::string content, std::optional<ToolResultImage> picture = {})
{
    return ToolResultBlock{std::move(id), std::move(content), std::move(picture), false};
}
inline ToolResultImage result_image(std::uint32_t width, std::uint32_t height, std::size_t bytes = 8)
{
    return {"image/png", std::string(bytes, 'A'), width, height};
}

inline LLMChatMessage user(std::vector<ContentBlock> blocks) { return {"user", std::move(blocks)}; }
inline LLMChatMessage assistant(std::vector<ContentBlock> blocks) { return {"assistant", std::move(blocks)}; }

// "assistant: thinking | tool_use search | text \"...\"" and so on, one line per message.
inline std::string describe(const std::vector<LLMChatMessage>& messages)
{
    // For example, user({text("q"), image(10, 10)}) becomes "user: [text q] [image]" and a
    // newline. An empty list gives an empty string.
    std::string out;
    for (const auto& message : messages) {
        out += message.role + ":";
        for (const auto& block : message.content) {
            out += " [";
            if (const auto* t = std::get_if<TextBlock>(&block))
                out += "text " + t->text;
            else if (const auto* u = std::get_if<ToolUseBlock>(&block))
                out += "tool_use " + u->name;
            else if (const auto* r = std::get_if<ToolResultBlock>(&block))
                out += "result " + r->content + (r->image ? " +image" : "");
            else if (std::holds_alternative<ThinkingBlock>(block))
                out += "thinking";
            else if (std::holds_alternative<RedactedThinkingBlock>(block))
                out += "redacted";
            else if (std::holds_alternative<ImageBlock>(block))
                out += "image";
            // A block kind that no branch names would show as an empty pair of brackets.
            out += "]";
        }
        out += "\n";
    }
    return out;
}

} // namespace ostrel::chat_turn::testing
