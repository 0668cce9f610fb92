/*
 * Narrows the tool catalogue to what one chat turn offers, then turns each chosen tool into the
 * provider's record. Selection settles the variant's description and schema up front, so the later
 * conversion needs no flags.
 */
#include "chat_context/tool_selection.hpp"

#include <algorithm>

namespace ostrel::chat_context {
namespace {

bool requirement_holds(chat_tools::ToolRequirement requirement, const ToolFlags& flags)
{
    switch (requirement) {
    case chat_tools::ToolRequirement::OstrelsAvailable: return flags.ostrels_available;
    case chat_tools::ToolRequirement::SemanticSearchAvailable: return flags.embeddings_ready;
    case chat_tools::ToolRequirement::CloudProvider: return flags.cloud;
    }
    // Reached only by a value outside the cases above; it counts as unmet, so the tool stays out.
    return false;
}

} // namespace

std::vector<ChatTool> select_chat_tools(const std::vector<chat_tools::ChatToolDefinition>& definitions,
                                        const ToolFlags& flags)
{
    const bool simplified = flags.schema_variant == chat_tools::ToolComplexity::Simplified;
    std::vector<ChatTool> tools;
    for (const auto& definition : definitions) {
        // A tool without requirements passes, since all_of holds for an empty list; with several,
        // one unmet requirement is enough to drop it.
        const bool requirements_hold = std::all_of(definition.requirements.begin(), definition.requirements.end(),
                                                   [&](auto requirement) { return requirement_holds(requirement, flags); });
        if (!requirements_hold || (simplified && !definition.offered_under_simplified))
            continue;
        // Description and schema come from the same variant, so the text matches the arguments the
        // model is shown.
        tools.push_back(ChatTool{definition.name, definition.description_for(flags.schema_variant),
                                 definition.overview_text,
                                 nlohmann::ordered_json(definition.input_schema_for(flags.schema_variant)),
                                 definition.category});
    }
    return tools;
}

providers::ChatToolDefinition to_provider_tool(const ChatTool& tool)
{
    return providers::ChatToolDefinition{tool.name, tool.description, tool.input_schema};
}

} // namespace ostrel::chat_context
