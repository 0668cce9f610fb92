/*
 * Walks a tool call's input alongside its schema and rebuilds it, with written-out arrays and
 * objects put in place of their strings. The recursion goes through object members only, and a
 * value that does not fit its schema comes back as it was.
 */
#include "chat_tools/tool_input_coercion.hpp"

#include "chat_tools/log_targets.hpp"
#include "util/json/json_parse.hpp"
#include "util/log.hpp"

namespace ostrel::chat_tools {

nlohmann::ordered_json coerce_stringified_values(const nlohmann::ordered_json& value, const nlohmann::json& schema)
{
    if (!schema.is_object())
        return value;

    if (value.is_string()) {
        const auto type = schema.find("type");
        if (type == schema.end() || !type->is_string())
            return value;
        const std::string& wanted = type->get_ref<const std::string&>();
        if (wanted != "array" && wanted != "object")
            return value;
        // A key given twice keeps its last value, as the model's own JSON arguments do.
        auto parsed = json::parse_strict_ordered(value.get_ref<const std::string&>(), json::DuplicateKeys::LastWins);
        // Where an array is wanted, the string "[1,2]" becomes that array, while "{}" or broken
        // JSON stays a string.
        if (!parsed || (wanted == "array" ? !parsed->is_array() : !parsed->is_object()))
            return value;
        log::get(std::string(kValidationLogTarget))->info("[Validation] Coerced stringified {} from string", wanted);
        // What was parsed is not walked again, so a string inside it stays a string.
        return std::move(*parsed);
    }

    if (value.is_object()) {
        const auto properties = schema.find("properties");
        if (properties == schema.end() || !properties->is_object())
            return value;
        // A member the schema does not list is walked with this empty schema, which leaves it
        // unchanged.
        static const nlohmann::json kNoSchema = nlohmann::json::object();
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        for (const auto& [key, member] : value.items()) {
            const auto property = properties->find(key);
            out[key] = coerce_stringified_values(member, property == properties->end() ? kNoSchema : *property);
        }
        return out;
    }

    return value;
}

} // namespace ostrel::chat_tools
