// The definition of execute_ostrel: what the model is told about running one of the user's
// Ostrels. The ids it may pass are listed for it in the system prompt's <available_ostrels> block.

#include "chat_tools/tool_catalogue.hpp"

#include "chat_tools/ostrel_tool.hpp"
#include "chat_tools/tool_dispatch.hpp"
#include "ostrels/ostrel_registry.hpp"

namespace ostrel::chat_tools {

namespace {

// The budget counts only calls of a recipe that exists: a call the tool will refuse for a bad
// id costs nothing, and a refused call reads no variable and renders nothing.
ToolCallOutcome run_execute_ostrel(const nlohmann::ordered_json& input, std::string_view, ToolCallContext& context)
{
    if (!context.registry)
        return refused_call("execute_ostrel unavailable: Ostrels registry not available");
    if (input.is_object()) {
        const auto id = input.find("ostrel_id");
        if (id != input.end() && id->is_string() && context.registry->find_ostrel(id->get_ref<const std::string&>()))
            if (auto spent = take_ostrel_call(context.ostrel_calls))
                return refused_call(*spent);
    }
    return execute_ostrel(input, context);
}

} // namespace

ChatToolDefinition define_execute_ostrel_tool()
{
    using nlohmann::json;
    ChatToolDefinition tool;
    tool.name = "execute_ostrel";
    tool.page_label = "Ostrel";
    tool.run = run_execute_ostrel;
    tool.category = ToolCategory::Orchestration;
    tool.overview_text = "Run a Ostrel template workflow";
    tool.description = "Execute a Ostrel template.\n"
                       "\n"
                       "Ostrels are reusable AI workflows for common tasks.\n"
                       "Check <available_ostrels> section in system prompt for list.\n"
                       "\n"
                       "Use when:\n"
                       "- User asks for transformation (translate, summarize, etc.)\n"
                       "- A Ostrel matches user's intent better than direct response\n"
                       "- You need structured output (traffic light, annotations, etc.)\n"
                       "\n"
                       "The Ostrel result appears as a separate message in chat.\n"
                       "\n"
                       "If Ostrel requires variables not provided, use prompt_user first.";
    tool.simplified_description =
        "Run a saved Ostrel workflow (e.g. Risk Assessment) by its ID from <available_ostrels>. Prefer this for "
        "whole-document analysis instead of reading the document section by section.";
    tool.input_schema = json{
        {"type", "object"},
        {"properties",
         json{{"ostrel_id",
               json{{"type", "string"}, {"description", "ID of the Ostrel to execute (from available_ostrels)"}}},
              {"variables", json{{"type", "object"},
                                 {"description", "Variables required by the Ostrel"},
                                 {"additionalProperties", true}}}}},
        {"required", json::array({"ostrel_id"})},
    };
    tool.requirements = {ToolRequirement::OstrelsAvailable};
    tool.offered_under_simplified = true;
    return tool;
}

} // namespace ostrel::chat_tools
