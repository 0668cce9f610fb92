#pragma once

// The catalogue of the tools a chat turn may offer the model: one record per tool with its texts
// for both complexities, the fixed order of the records, and the rule that picks the complexity
// for a provider and model.
//
// Schemas are nlohmann::json objects, whose keys come out in ascending byte order when written:
// the order in which a schema lists its keywords and properties is that order, whatever order a
// definition inserted them in.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace ostrel::models {
struct CuratedCatalogue;
}

namespace ostrel::chat_tools {

enum class ToolComplexity : std::uint8_t { Full, Simplified };
enum class ToolCategory : std::uint8_t { Reading = 0, Writing = 1, Annotation = 2, Orchestration = 3 };
enum class ToolRequirement : std::uint8_t { OstrelsAvailable = 0, SemanticSearchAvailable = 1, CloudProvider = 2 };

// "Reading", "Writing", "Annotation", "Orchestration": also the headings of the tools overview.
std::string_view category_name(ToolCategory category);
std::string_view requirement_name(ToolRequirement requirement);
std::string_view complexity_name(ToolComplexity complexity);

struct ChatToolDefinition {
    std::string name;
    ToolCategory category = ToolCategory::Reading;
    std::string description;
    std::optional<std::string> simplified_description;
    std::string overview_text;
    nlohmann::json input_schema;
    std::optional<nlohmann::json> simplified_input_schema;
    std::vector<ToolRequirement> requirements;
    bool offered_under_simplified = false;

    // The texts offered under `complexity`: the simplified ones where they exist.
    const std::string& description_for(ToolComplexity complexity) const;
    const nlohmann::json& input_schema_for(ToolComplexity complexity) const;
};

ChatToolDefinition define_search_document_tool();
ChatToolDefinition define_semantic_search_tool();
ChatToolDefinition define_get_outline_tool();
ChatToolDefinition define_get_document_content_tool();
ChatToolDefinition define_view_image_tool();
ChatToolDefinition define_edit_document_tool();
ChatToolDefinition define_append_content_tool();
ChatToolDefinition define_annotate_tool();
ChatToolDefinition define_assess_tool();
ChatToolDefinition define_annotate_document_tool();
ChatToolDefinition define_clear_markers_tool();
ChatToolDefinition define_create_plan_tool();
ChatToolDefinition define_update_plan_tool();
ChatToolDefinition define_prompt_user_tool();
ChatToolDefinition define_execute_ostrel_tool();

// The fifteen tools in catalogue order: search_document, semantic_search, get_outline,
// get_document_content, view_image, edit_document, append_content, annotate, assess,
// annotate_document, clear_markers, create_plan, update_plan, prompt_user, execute_ostrel.
std::vector<ChatToolDefinition> build_chat_tools();

// The complexity of the tools for a turn on provider `provider_name` ("llamacpp" for the local
// engine) with the model `model_id`: Full for any other provider; Simplified without a model;
// the curated catalogue's `tool_schema` of the entry with exactly this id; Full when the
// lower-cased id holds a run of digits followed by "b" whose value (32 bits) is at least 70;
// else Simplified. Digits are ASCII digits.
ToolComplexity tool_complexity_for_model(std::string_view provider_name, std::optional<std::string_view> model_id);
ToolComplexity tool_complexity_for_model(std::string_view provider_name, std::optional<std::string_view> model_id,
                                         const models::CuratedCatalogue& catalogue);

// The record as the test driver and the golden files show it, for one complexity: name,
// category, overview_text, offered, requirements, description, input_schema.
nlohmann::ordered_json definition_to_json(const ChatToolDefinition& definition, ToolComplexity complexity);

} // namespace ostrel::chat_tools
