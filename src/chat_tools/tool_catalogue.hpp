#pragma once

// The catalogue of the tools a chat turn may offer the model: one record per tool with everything
// the program knows of it (its texts for both complexities, its category, the page's label, how
// its result is framed for the model and the function that runs it), the fixed order of the
// records, and the rule that picks the complexity for a provider and model. A tool is declared
// once, in its definition file; the dispatch, the turn loop, the guidance blocks and the page's
// list of tools (web/src/chat/chatTools.json, which a test holds to this catalogue) read it.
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

struct ToolCallContext;
struct ToolCallOutcome;

// Runs one call of a tool with the model's `input`; `tool_call_id` is the id the model gave the
// call. Every problem becomes the outcome's text (mostly with is_error set).
using ToolRun = ToolCallOutcome (*)(const nlohmann::ordered_json& input, std::string_view tool_call_id,
                                    ToolCallContext& context);

// How the turn hands a successful result to the model: as it stands, or inside
// <document_excerpt> tags because it quotes the document's own text.
enum class ResultFraming : std::uint8_t { AsIs, DocumentExcerpt };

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
    std::string page_label; // the badge the page shows on a call of the tool
    ResultFraming framing = ResultFraming::AsIs;
    // A result of the tool that begins "AGENT_STOP:" stops the turn to wait for the user.
    bool result_may_stop_turn = false;
    ToolRun run = nullptr;

    // The texts offered under `complexity`: the simplified ones where they exist.
    const std::string& description_for(ToolComplexity complexity) const;
    const nlohmann::json& input_schema_for(ToolComplexity complexity) const;
};

// The tools in catalogue order: the one list of them. Each is defined once, in its definition file,
// as `define_<name>_tool()`; this list declares those functions and the catalogue calls every
// one of them in this order. A definition missing from the list has no declaration, which this
// module's build refuses (-Werror=missing-declarations), so no tool is defined and left out.
#define OSTREL_CHAT_TOOLS(TOOL) \
    TOOL(search_document)        \
    TOOL(semantic_search)        \
    TOOL(get_outline)            \
    TOOL(get_document_content)   \
    TOOL(view_image)             \
    TOOL(edit_document)          \
    TOOL(append_content)         \
    TOOL(annotate)               \
    TOOL(assess)                 \
    TOOL(annotate_document)      \
    TOOL(clear_markers)          \
    TOOL(create_plan)            \
    TOOL(update_plan)            \
    TOOL(prompt_user)            \
    TOOL(execute_ostrel)

#define OSTREL_DECLARE_CHAT_TOOL(name) ChatToolDefinition define_##name##_tool();
OSTREL_CHAT_TOOLS(OSTREL_DECLARE_CHAT_TOOL)
#undef OSTREL_DECLARE_CHAT_TOOL

// Every tool of OSTREL_CHAT_TOOLS, in its order.
std::vector<ChatToolDefinition> build_chat_tools();

// The tool named exactly `name` in one catalogue built on first use and kept for the program's
// life; null for any other name.
const ChatToolDefinition* find_chat_tool(std::string_view name);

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
