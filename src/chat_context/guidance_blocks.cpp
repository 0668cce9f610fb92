#include "chat_context/guidance_blocks.hpp"

#include <algorithm>
#include <array>

#include "chat_context/block_text.hpp"
#include "chat_context/prompt_text.hpp"
#include "ostrels/ostrel_registry.hpp"
#include "util/str_cat.hpp"
#include "util/white_space.hpp"

namespace ostrel::chat_context {
namespace {

constexpr std::array<chat_tools::ToolCategory, 4> kCategoryOrder = {
    chat_tools::ToolCategory::Reading, chat_tools::ToolCategory::Writing, chat_tools::ToolCategory::Annotation,
    chat_tools::ToolCategory::Orchestration};

constexpr std::string_view kLargeDocumentsHead =
    "**Large documents:** call get_outline first to see the section map, then read only the sections you need "
    "with get_document_content(section=\"#anchor\"), or locate specific content with ";
constexpr std::string_view kLargeDocumentsTail =
    ". Do NOT page sequentially through the whole document \u2014 for full-document analysis the user should run "
    "a Ostrel.";

constexpr std::string_view kOstrelsHead = "<available_ostrels>\nUse execute_ostrel tool with these Ostrel IDs:\n";
constexpr std::string_view kOstrelsErrorHead = "<available_ostrels>\nError loading Ostrels: ";
constexpr std::string_view kOstrelsTail = "\n</available_ostrels>";

// The display names of the output types ("Text", "TrafficLight", ...) in lower case.
std::string_view output_display_lower(OutputType type)
{
    constexpr std::array<std::string_view, 6> names = {"text", "trafficlight", "annotations",
                                                       "json", "list", "playbookverdicts"};
    return names[static_cast<std::size_t>(type)];
}

} // namespace

std::string render_tools_overview(const std::vector<ChatTool>& tools)
{
    std::vector<std::string> lines = {"<tools_overview>"};
    bool any_group = false;
    for (const auto category : kCategoryOrder) {
        const bool present = std::any_of(tools.begin(), tools.end(), [&](const ChatTool& tool) { return tool.category == category; });
        if (!present)
            continue;
        if (any_group)
            lines.emplace_back();
        any_group = true;
        lines.push_back(str_cat("**", chat_tools::category_name(category), ":**"));
        for (const auto& tool : tools)
            if (tool.category == category)
                lines.push_back(str_cat("- ", tool.name, ": ", tool.summary));
    }
    const bool semantic = std::any_of(tools.begin(), tools.end(), [](const ChatTool& tool) { return tool.name == "semantic_search"; });
    lines.emplace_back();
    lines.push_back(str_cat(kLargeDocumentsHead, semantic ? "semantic_search" : "search_document", kLargeDocumentsTail));
    lines.emplace_back("</tools_overview>");
    return join(lines, "\n");
}

std::string render_available_ostrels(const OstrelRegistry& registry)
{
    return render_available_ostrels(registry.list_registry_ostrels());
}

std::string render_available_ostrels(const Result<std::vector<Ostrel>>& listing)
{
    if (!listing)
        return str_cat(kOstrelsErrorHead, listing.error().message(), kOstrelsTail);
    std::vector<std::string> lines;
    for (const auto& recipe : *listing) {
        if (recipe.output.type == OutputType::PlaybookVerdicts)
            continue;
        // Recipe files are the user's text: escaped like every other text placed inside a frame.
        std::string line = str_cat("- **", escape_frame_tags(recipe.id), "**: ", escape_frame_tags(recipe.description),
                                   " (output: ", output_display_lower(recipe.output.type));
        if (!recipe.variables.empty()) {
            std::vector<std::string> names;
            for (const auto& [name, variable] : recipe.variables)
                names.push_back(escape_frame_tags(name));
            line += str_cat(", variables: ", join(names, ", "));
        }
        line += ")";
        lines.push_back(std::move(line));
    }
    if (lines.empty())
        return std::string(kNoOstrelsBlock);
    return str_cat(kOstrelsHead, join(lines, "\n"), kOstrelsTail);
}

std::vector<std::string> session_capability_ids(bool render_mermaid)
{
    std::vector<std::string> ids = {"variables"};
    if (render_mermaid)
        ids.emplace_back("mermaid");
    return ids;
}

std::string pick_model_label(std::string_view reply_model, const std::optional<std::string>& requested_model,
                             std::string_view fallback)
{
    const std::string_view trimmed = trim_white_space(reply_model);
    if (!trimmed.empty())
        return std::string(trimmed);
    if (requested_model)
        return *requested_model;
    return std::string(fallback);
}

} // namespace ostrel::chat_context
