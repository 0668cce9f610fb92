/*
 * Repairs a tool call's input member by member, validates the repaired copy against the same
 * schema, and hands back either that copy or the error lines. The caller's input is left
 * unchanged. Turning the lines into the one text the model reads is a separate step, so validation
 * itself needs no tool name.
 */
#include "chat_turn/tool_input_validation.hpp"

#include "chat_tools/tool_input_coercion.hpp"
#include "json_schema/schema_validator.hpp"

namespace ostrel::chat_turn {

namespace {

nlohmann::ordered_json prepare_input(const nlohmann::ordered_json& input, const nlohmann::json& schema)
{
    if (!input.is_object())
        return input;
    // A default-made JSON value is null, so a member without a property schema is coerced against
    // null and still lands in the copy, where the validator can judge it.
    static const nlohmann::json kNoSchema;
    const nlohmann::json* properties = nullptr;
    if (schema.is_object())
        if (const auto found = schema.find("properties"); found != schema.end() && found->is_object())
            properties = &*found;
    nlohmann::ordered_json prepared = nlohmann::ordered_json::object();
    for (const auto& [name, value] : input.items()) {
        const nlohmann::json* property = &kNoSchema;
        if (properties)
            if (const auto found = properties->find(name); found != properties->end())
                property = &*found;
        prepared[name] = chat_tools::coerce_stringified_values(value, *property);
    }
    return prepared;
}

} // namespace

std::variant<nlohmann::ordered_json, ToolInputErrors> validate_tool_input(const nlohmann::ordered_json& input,
                                                                          const nlohmann::json& schema)
{
    nlohmann::ordered_json prepared = prepare_input(input, schema);
    auto validator = json_schema::SchemaValidator::compile(schema);
    if (!validator)
        return ToolInputErrors{"Schema compilation error: " + validator.error().message()};
    ToolInputErrors errors;
    for (const auto& finding : validator->validate(prepared))
        errors.push_back(finding.instance_location.empty() ? finding.message
                                                           : finding.instance_location + ": " + finding.message);
    if (!errors.empty())
        return errors;
    return prepared;
}

std::string format_tool_input_errors(std::string_view tool_name, ToolInputErrors errors)
{
    std::string text = "Invalid input for '" + std::string(tool_name) + "'. Errors:\n";
    for (std::size_t i = 0; i < errors.size(); ++i) {
        // The break goes between items only, because the closing sentence brings its own: errors a
        // and b give "- a", then "- b", then the sentence.
        if (i > 0)
            text += '\n';
        text += "- ";
        text += errors[i];
    }
    text += "\nPlease fix the input and try again.";
    return text;
}

} // namespace ostrel::chat_turn
