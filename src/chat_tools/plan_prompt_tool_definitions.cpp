// The definitions of the plan tools and the user-prompt tool: what the model is told about each.
// None is offered under Simplified complexity, so none has simplified texts.

#include "chat_tools/tool_catalogue.hpp"

#include "chat_tools/plan_tools.hpp"
#include "chat_tools/tool_dispatch.hpp"

namespace ostrel::chat_tools {

namespace {

using nlohmann::json;

// nlohmann reads a braced list of pairs that start with a string as an object, which is what
// happens here. Lists of names are passed in through json::array, so that they are certain to stay
// arrays.
json object_schema(json properties, json required)
{
    return json{{"type", "object"}, {"properties", std::move(properties)}, {"required", std::move(required)}};
}

json string_property() { return json{{"type", "string"}}; }

json string_property(const char* description) { return json{{"type", "string"}, {"description", description}}; }

// Sets no length limits; callers that need them add minItems and maxItems to the returned value.
json array_property(const char* description, json items)
{
    return json{{"type", "array"}, {"description", description}, {"items", std::move(items)}};
}

// An update kind of update_plan: its tag is a bare "const", with no type or description.
json update_kind(const char* action, json properties, const char* required)
{
    // The tag is added to both the properties and the required names, so callers give neither. For
    // "remove_step" with "step_id" the required list becomes "action", "step_id".
    properties["action"] = json{{"const", action}};
    return object_schema(std::move(properties), json::array({"action", required}));
}

// Fills in what the tools of this group share. The description and input schema are left unset, so
// each caller must add them before returning the definition.
ChatToolDefinition orchestration_tool(const char* name, const char* overview_text, const char* page_label, ToolRun run)
{
    ChatToolDefinition tool;
    tool.name = name;
    tool.category = ToolCategory::Orchestration;
    tool.overview_text = overview_text;
    tool.offered_under_simplified = false;
    tool.page_label = page_label;
    tool.run = run;
    return tool;
}

// Adapts create_plan to the ToolRun signature. The clock is read here and the time handed in as an
// argument; the text and the context are not used.
ToolCallOutcome run_create_plan(const nlohmann::ordered_json& input, std::string_view, ToolCallContext&)
{
    return document_outcome(create_plan(input, now_utc()));
}

// Passes on nothing but the input, so update_plan is handed neither the turn's context nor the
// plan that is being changed.
ToolCallOutcome run_update_plan(const nlohmann::ordered_json& input, std::string_view, ToolCallContext&)
{
    return document_outcome(update_plan(input));
}

ToolCallOutcome run_prompt_user(const nlohmann::ordered_json& input, std::string_view, ToolCallContext&)
{
    return document_outcome(prompt_user(input));
}

} // namespace

ChatToolDefinition define_create_plan_tool()
{
    ChatToolDefinition tool = orchestration_tool("create_plan", "Create multi-step execution plan", "Plan", run_create_plan);
    tool.description = "Create an execution plan for complex tasks (3+ steps).\n"
                       "\n"
                       "Use this when:\n"
                       "- Task requires multiple steps to complete\n"
                       "- User would benefit from seeing progress\n"
                       "- You need to track what's been done\n"
                       "\n"
                       "The plan is displayed to user as an interactive checklist.\n"
                       "After creating, execute steps one by one and use update_plan to track progress.\n"
                       "\n"
                       "Example: For \"analyze document and create report\":\n"
                       "1. Load and understand document structure\n"
                       "2. Identify key sections\n"
                       "3. Analyze content\n"
                       "4. Create summary report";
    json steps = array_property("List of step descriptions", json{{"type", "string"}});
    // These bounds tell the model to send 1 to 10 steps. They are not the reader's rule: an empty
    // list still gets through deserialize_create_plan_input and is left to the tool.
    steps["minItems"] = 1;
    steps["maxItems"] = 10;
    // Property names and required names have to agree with the field table in
    // deserialize_create_plan_input, where a missing title is accepted and missing steps are an
    // error.
    tool.input_schema = object_schema(
        json{
            {"title", string_property("Plan title (e.g., 'Risk Analysis', 'Document Review')")},
            {"steps", std::move(steps)},
        },
        json::array({"steps"}));
    return tool;
}

ChatToolDefinition define_update_plan_tool()
{
    ChatToolDefinition tool = orchestration_tool("update_plan", "Update plan step status", "Update", run_update_plan);
    tool.description = "Update the execution plan status.\n"
                       "\n"
                       "Use to:\n"
                       "- Mark steps as in_progress when starting\n"
                       "- Mark steps as completed when done\n"
                       "- Add result notes to completed steps\n"
                       "- Skip steps that are no longer needed\n"
                       "- Add new steps discovered during execution\n"
                       "\n"
                       "Always update the plan as you work to keep user informed.";
    // The action names must match kActions letter for letter, and the properties must match the
    // fields of UpdateStep. The list of statuses only guides the model: the reader takes any
    // string there, or none.
    const json update_step = update_kind(
        "update_step",
        json{
            {"step_id", string_property("Step ID (e.g., 'step_1')")},
            {"status",
             json{{"type", "string"}, {"enum", json::array({"pending", "in_progress", "completed", "skipped"})}}},
            {"result", string_property("Result/outcome of step")},
        },
        "step_id");
    // "description" here names the new step's text; the property itself carries no description.
    const json add_step = update_kind("add_step",
                                      json{
                                          {"after_step_id", string_property("Insert after this step")},
                                          {"description", string_property()},
                                      },
                                      "description");
    const json remove_step = update_kind("remove_step", json{{"step_id", string_property()}}, "step_id");
    // "oneOf" accepts a value that fits exactly one of the kinds, and the constant tags are what
    // keep them apart. Without the tag, an object holding only a step_id would fit both
    // update_step and remove_step and so be rejected.
    tool.input_schema = object_schema(
        json{{"updates", array_property("List of updates to apply",
                                        json{{"oneOf", json::array({update_step, add_step, remove_step})}})}},
        json::array({"updates"}));
    return tool;
}

ChatToolDefinition define_prompt_user_tool()
{
    ChatToolDefinition tool = orchestration_tool("prompt_user", "Ask user for decisions or input", "Prompt", run_prompt_user);
    // Of the tools defined here only this one sets the flag. The description asks the model to
    // stop after the call, and the flag marks that the result itself may end the turn.
    tool.result_may_stop_turn = true;
    tool.description = "Ask user for decisions or information.\n"
                       "\n"
                       "Use when:\n"
                       "- You need clarification before proceeding\n"
                       "- User must choose between options\n"
                       "- Additional information is required\n"
                       "- Confirmation needed for important action\n"
                       "\n"
                       "IMPORTANT: After calling prompt_user, STOP and wait for response.\n"
                       "Do not continue with other tools until user responds.\n"
                       "\n"
                       "Prompt types:\n"
                       "- choice: Select from predefined options (show as buttons)\n"
                       "- text: Free-form text input\n"
                       "- confirm: Yes/No confirmation";
    // The schema is built from the inside out: an option goes into a prompt, the prompt into the
    // list, the list into the input. An option's description may be left out, while its value and
    // label may not.
    const json option = object_schema(
        json{
            {"value", string_property()},
            {"label", string_property()},
            {"description", string_property()},
        },
        json::array({"value", "label"}));
    // "type", "default" and "required" occur here in two roles: as names of properties the model
    // fills in, and as schema keywords. The boolean "required" says whether the user must answer;
    // the array passed last says which properties the model must send.
    const json prompt = object_schema(
        json{
            {"id", string_property("Unique identifier")},
            {"question", string_property("The question to ask")},
            {"type", json{{"type", "string"},
                          {"description", "Input type"},
                          {"enum", json::array({"choice", "text", "confirm"})}}},
            {"options", array_property("Options for 'choice' type", option)},
            {"default", string_property("Default value")},
            {"required", json{{"type", "boolean"}, {"default", true}}},
        },
        json::array({"id", "question", "type"}));
    // The bounds are set on the list before it is moved into the schema, since `prompts` is not to
    // be used after that.
    json prompts = array_property("Questions for user (1-5 items)", prompt);
    prompts["minItems"] = 1;
    prompts["maxItems"] = 5;
    // Only the prompts must be sent. The context applies to the whole call, so it stands beside
    // the list and not in each question.
    tool.input_schema = object_schema(
        json{
            {"prompts", std::move(prompts)},
            {"context", string_property("Context explaining why this input is needed")},
        },
        json::array({"prompts"}));
    return tool;
}

} // namespace ostrel::chat_tools
