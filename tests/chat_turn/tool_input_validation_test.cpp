// The check of a tool call's input: repairs, error lines with their locations, a schema that does
// not compile, and the text that goes back to the model.

#include <gtest/gtest.h>

#include <variant>

#include "chat_tools/tool_catalogue.hpp"
#include "chat_turn/tool_input_validation.hpp"

namespace ostrel::chat_turn {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

const json kSchema = json::parse(R"({
  "type": "object",
  "properties": {
    "steps": {"type": "array", "items": {"type": "string"}},
    "query": {"type": "string", "minLength": 1},
    "limit": {"type": "integer", "maximum": 10}
  },
  "required": ["query"]
})");

// The prepared input as written, or the error lines joined by " | ".
std::string outcome(const char* input, const json& schema = kSchema)
{
    auto result = validate_tool_input(ordered_json::parse(input), schema);
    if (const auto* prepared = std::get_if<ordered_json>(&result))
        return prepared->dump();
    std::string lines;
    for (const auto& line : std::get<ToolInputErrors>(result))
        lines += (lines.empty() ? "" : " | ") + line;
    return "errors: " + lines;
}

TEST(ValidateToolInput, RepairsThenValidates)
{
    struct Case {
        const char* name;
        const char* input;
        std::string expected;
    };
    const Case cases[] = {
        {"an array written out is parsed", R"({"query":"q","steps":"[\"a\",\"b\"]"})",
         R"({"query":"q","steps":["a","b"]})"},
        {"text that is not JSON stays a string", R"({"query":"q","steps":"[\"a\""})",
         "errors: /steps: \"[\\\"a\\\"\" is not of type \"array\""},
        {"JSON of another kind stays a string", R"({"query":"q","steps":"{\"a\":1}"})",
         R"(errors: /steps: "{\"a\":1}" is not of type "array")"},
        {"members the schema does not name are carried over", R"({"query":"q","extra":"[1]"})",
         R"({"query":"q","extra":"[1]"})"},
        {"a missing required property has no location", R"({"steps":[]})",
         "errors: \"query\" is a required property"},
        {"a top-level string is not parsed", R"("{\"query\":\"q\"}")",
         R"(errors: "{\"query\":\"q\"}" is not of type "object")"},
        {"every violation in the validator's order", R"({"query":"","steps":["a",3],"limit":11})",
         R"(errors: /limit: 11 is greater than the maximum of 10 | /query: "" is shorter than 1 character | /steps/1: 3 )"
         R"(is not of type "string")"},
    };
    for (const auto& each : cases)
        EXPECT_EQ(outcome(each.input), each.expected) << each.name;
}

TEST(ValidateToolInput, TheModelsInputIsNotChanged)
{
    const ordered_json input = ordered_json::parse(R"({"query":"q","steps":"[\"a\"]"})");
    const ordered_json before = input;
    auto result = validate_tool_input(input, kSchema);
    ASSERT_TRUE(std::holds_alternative<ordered_json>(result));
    EXPECT_EQ(std::get<ordered_json>(result)["steps"], ordered_json::parse(R"(["a"])"));
    EXPECT_EQ(input, before);
}

TEST(ValidateToolInput, ASchemaThatDoesNotCompileIsOneErrorLine)
{
    for (const char* schema : {R"({"type": 3})", R"({"pattern": "("})",
                               R"({"$schema": "http://json-schema.org/draft-03/schema#"})"}) {
        auto result = validate_tool_input(ordered_json::parse(R"({"query":"q"})"), json::parse(schema));
        ASSERT_TRUE(std::holds_alternative<ToolInputErrors>(result)) << schema;
        const auto& errors = std::get<ToolInputErrors>(result);
        ASSERT_EQ(errors.size(), 1u) << schema;
        EXPECT_EQ(errors[0].rfind("Schema compilation error: ", 0), 0u) << errors[0];
        EXPECT_GT(errors[0].size(), std::string_view("Schema compilation error: ").size()) << schema;
    }
}

TEST(ValidateToolInput, TheToolsOwnSchemasRepairAndRefuse)
{
    for (const auto& tool : chat_tools::build_chat_tools()) {
        if (tool.name != "create_plan")
            continue;
        const json& schema = tool.input_schema_for(chat_tools::ToolComplexity::Full);
        EXPECT_EQ(outcome(R"({"title":"T","steps":"[\"Read\",\"Report\"]"})", schema),
                  R"({"title":"T","steps":["Read","Report"]})");
        EXPECT_EQ(outcome(R"({"title":"T"})", schema), "errors: \"steps\" is a required property");
        return;
    }
    FAIL() << "create_plan is not in the catalogue";
}

TEST(FormatToolInputErrors, NamesTheToolAndListsEveryLine)
{
    EXPECT_EQ(format_tool_input_errors("search_document", {"/query: must be of type string, not integer",
                                                           "required property \"limit\" is missing"}),
              "Invalid input for 'search_document'. Errors:\n"
              "- /query: must be of type string, not integer\n"
              "- required property \"limit\" is missing\n"
              "Please fix the input and try again.");
    EXPECT_EQ(format_tool_input_errors("x", {"one"}), "Invalid input for 'x'. Errors:\n- one\nPlease fix the input and try again.");
}

} // namespace
} // namespace ostrel::chat_turn
