#pragma once

// Which of the built-in tools a chat turn offers the model, and in which form: a tool whose
// requirement does not hold for the turn is left out, and under the simplified complexity (small
// local models) only the tools of the simple set are offered, with their shorter descriptions and
// schemas where they have them. The catalogue's order is kept throughout.

#include <vector>

#include <nlohmann/json.hpp>

#include "chat_tools/tool_catalogue.hpp"
#include "providers/llm_provider.hpp"

namespace ostrel::chat_context {

// Computed once per turn by the turn loop.
struct ToolFlags {
    bool embeddings_ready = false;   // the database, indexing on, the default embedding model installed
    bool ostrels_available = false;  // the recipe registry lists at least one recipe
    bool cloud = false;              // the turn's provider is the cloud provider
    chat_tools::ToolComplexity schema_variant = chat_tools::ToolComplexity::Full;

    bool operator==(const ToolFlags&) const = default;
};

// One tool offered for the turn.
struct ChatTool {
    std::string name;
    std::string description;
    std::string summary; // the tools overview's line
    nlohmann::ordered_json input_schema;
    chat_tools::ToolCategory category = chat_tools::ToolCategory::Reading;

    bool operator==(const ChatTool&) const = default;
};

// The definitions whose requirements hold (OstrelsAvailable needs ostrels_available,
// SemanticSearchAvailable needs embeddings_ready, CloudProvider needs cloud) and, under the
// simplified variant, that are offered there; in definition order.
std::vector<ChatTool> select_chat_tools(const std::vector<chat_tools::ChatToolDefinition>& definitions,
                                        const ToolFlags& flags);

// The record a provider request carries: name, description and input schema.
providers::ChatToolDefinition to_provider_tool(const ChatTool& tool);

} // namespace ostrel::chat_context
