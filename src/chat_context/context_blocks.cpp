#include "chat_context/context_blocks.hpp"

#include <vector>

#include "chat_context/block_text.hpp"
#include "chat_context/prompt_text.hpp"
#include "util/str_cat.hpp"
#include "util/white_space.hpp"

namespace ostrel::chat_context {
namespace {

constexpr std::string_view kNotLoadedHead =
    "Note: Document content is NOT loaded by default. Call get_outline first to see the section map, then "
    "get_document_content (optionally section=\"#anchor\" or page=N)";
constexpr std::string_view kNotLoadedSemantic = " or semantic_search to read only what you need.";
constexpr std::string_view kNotLoadedPlain = " to read only what you need; use search_document to find specific text.";

std::optional<std::string> memory_part(const ChatPromptInput& input)
{
    if (input.memory_block) {
        std::string rendered = render_memory_block(*input.memory_block);
        if (!rendered.empty())
            return rendered;
    }
    if (input.memory_bootstrap_instruction)
        return str_cat("<memory_bootstrap>\n", *input.memory_bootstrap_instruction, "\n</memory_bootstrap>");
    return std::nullopt;
}

std::optional<std::string> operational_state_part(const std::optional<OperationalStateDigest>& state)
{
    if (!state)
        return std::nullopt;
    std::vector<std::string> parts;
    if (state->plan_title)
        parts.push_back(str_cat("plan: '", clip_prompt_snippet(*state->plan_title, 120), "' (",
                                state->plan_completed_steps, "/", state->plan_total_steps, " steps done)"));
    if (state->annotation_count != 0) {
        std::string part = str_cat("active: ", state->annotation_count, " annotations");
        if (!state->annotation_colors.empty()) {
            std::vector<std::string> kinds;
            for (const auto& kind : state->annotation_colors)
                kinds.push_back(clip_prompt_snippet(kind, 32));
            part += str_cat(" (", join(kinds, ", "), ")");
        }
        parts.push_back(std::move(part));
    }
    if (state->overall_status)
        parts.push_back(str_cat("traffic_light: ", clip_prompt_snippet(*state->overall_status, 16), " (",
                                state->flagged_count, " issues)"));
    if (!state->red_comments.empty()) {
        std::vector<std::string> items;
        for (const auto& item : state->red_comments)
            items.push_back(str_cat("\"", clip_prompt_snippet(item, 120), "\""));
        parts.push_back(str_cat("flagged: ", join(items, "; ")));
    }
    if (parts.empty())
        return std::nullopt;
    return str_cat("<operational_state>\n", join(parts, " | "), "\n</operational_state>");
}

std::string document_part(const ChatPromptInput& input, std::optional<std::string_view> content)
{
    const std::string summary = clip_prompt_snippet(input.summary.empty() ? "(no summary)" : input.summary, 600);
    const std::string header =
        str_cat("Title: \"", clip_prompt_snippet(input.title, 200), "\" | ID: ", clip_prompt_snippet(input.document_id, 64),
                " | Words: ", input.word_count, " | Annotations: ", input.annotation_count, "\nSummary: ", summary);
    if (content) {
        if (trim_white_space(*content).empty())
            return str_cat("<document>\n", header, "\n\n(The document is currently empty.)\n</document>");
        const std::string escaped = escape_frame_tags(*content);
        std::string block;
        block.reserve(header.size() + escaped.size() + 32);
        block.append("<document>\n").append(header).append("\n\nContent:\n").append(escaped).append("\n</document>");
        return block;
    }
    return str_cat("<document>\n", header, "\n\n", kNotLoadedHead,
                   input.semantic_search_available ? kNotLoadedSemantic : kNotLoadedPlain, "\n</document>");
}

} // namespace

std::string render_context_blocks(const ChatPromptInput& input, std::optional<std::string_view> content)
{
    std::vector<std::string> blocks;
    if (auto memory = memory_part(input))
        blocks.push_back(std::move(*memory));
    blocks.push_back(input.user_context ? render_user_context(*input.user_context) : std::string(kNoUserContextBlock));
    if (auto state = operational_state_part(input.operational_state))
        blocks.push_back(std::move(*state));
    blocks.push_back(document_part(input, content));
    return join(blocks, "\n\n");
}

} // namespace ostrel::chat_context
