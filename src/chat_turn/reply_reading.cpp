/*
 * Sorts model replies, tool results and call errors into the cases the turn loop has to tell
 * apart, and builds the answer texts for them. The functions keep no state and work on their
 * arguments alone. Errors are recognised by fragments of their message text, so rewording those
 * messages where they are made changes the outcome here.
 */
#include "chat_turn/reply_reading.hpp"

#include <algorithm>
#include <variant>

#include "chat_tools/result_payloads.hpp"
#include "chat_tools/tool_catalogue.hpp"
#include "chat_turn/search_consent.hpp"
#include "util/white_space.hpp"

namespace ostrel::chat_turn {

namespace {

bool starts_with(std::string_view text, std::string_view prefix)
{
    // substr shortens the count to what is there, so a text shorter than the prefix compares
    // unequal.
    return text.substr(0, prefix.size()) == prefix;
}

bool has_content(const ContentBlock& block)
{
    if (const auto* text = std::get_if<providers::TextBlock>(&block))
        return !trim_white_space(text->text).empty();
    // Thinking and redacted thinking blocks give false here, which is why a reply made only of
    // them is classed as empty.
    return std::holds_alternative<providers::ToolUseBlock>(block) ||
           std::holds_alternative<providers::ToolResultBlock>(block) ||
           std::holds_alternative<providers::ImageBlock>(block);
}

} // namespace

ReplyKind classify_reply(std::span<const ContentBlock> blocks, const std::optional<std::string>& stop_reason)
{
    // The stop reason outranks the blocks: a refusal that carries text is still Refused. An absent
    // stop reason equals none of these strings and falls through to the content test.
    if (stop_reason == "model_context_window_exceeded")
        return ReplyKind::ContextFull;
    if (stop_reason == "refusal")
        return ReplyKind::Refused;
    if (stop_reason == "max_tokens")
        return ReplyKind::CutOff;
    return std::any_of(blocks.begin(), blocks.end(), has_content) ? ReplyKind::HasContent : ReplyKind::Empty;
}

bool is_user_stop_result(std::string_view tool_name, std::string_view result_text)
{
    const auto* tool = chat_tools::find_chat_tool(tool_name);
    // For such a tool the prefix alone decides; the consent card test is reached only by other
    // tools and unknown names.
    if (tool && tool->result_may_stop_turn)
        return starts_with(result_text, chat_tools::kAgentStopPrefix);
    return is_workspace_search_consent_card(tool_name, result_text);
}

bool is_context_overflow_error(const Error& error)
{
    return error.message().find("exceed_context_size_error") != std::string::npos;
}

bool is_account_or_rate_error(const Error& error)
{
    // The closing bracket is left out so that a match does not depend on what follows the status
    // code.
    static constexpr std::string_view kRefusals[] = {"(HTTP 401", "(HTTP 402", "(HTTP 403", "(HTTP 429"};
    const std::string& text = error.message();
    return std::any_of(std::begin(kRefusals), std::end(kRefusals),
                       [&](std::string_view status) { return text.find(status) != std::string::npos; });
}

std::optional<std::string> keep_cut_answer_unless_account_error(std::optional<std::string> saved_cut_answer,
                                                                const Error& error)
{
    if (!saved_cut_answer || is_account_or_rate_error(error))
        return std::nullopt;
    return saved_cut_answer;
}

std::string append_cut_off_note(std::string_view text)
{
    const std::string_view kept = trim_end_white_space(text);
    if (kept.empty())
        return std::string(kCutOffNote);
    std::string noted(kept);
    noted += "\n\n";
    noted += kCutOffNote;
    return noted;
}

std::string reply_text(std::span<const ContentBlock> blocks)
{
    std::string joined;
    bool first = true;
    for (const auto& block : blocks)
        if (const auto* text = std::get_if<providers::TextBlock>(&block)) {
            // A flag is used because `joined` can still be empty after the first text: the blocks
            // "" and "a" must give "\na".
            if (!first)
                joined += '\n';
            joined += text->text;
            first = false;
        }
    return joined;
}

} // namespace ostrel::chat_turn
