/*
 * Turns an output type into the response format of a model request, and SQL result rows into JSON
 * objects. The built-in schema texts pass through parse_schema_text and then wrap_response_format,
 * which puts a name around them. A recipe's own schema skips the parsing, as it is already a JSON
 * value. The functions share no state and can be called in any order.
 */
#include "ostrels/output_schema.hpp"

namespace ostrel {

nlohmann::json parse_schema_text(std::string_view text)
{
    // The false turns exceptions off: bad or empty text comes back as a discarded value, which the
    // next check replaces.
    auto value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded())
        return nlohmann::json{{"type", "object"}};
    return value;
}

nlohmann::json wrap_response_format(std::string name, nlohmann::json schema)
{
    nlohmann::json inner = nlohmann::json::object();
    inner["name"] = std::move(name);
    inner["schema"] = std::move(schema);
    nlohmann::json wrapper = nlohmann::json::object();
    wrapper["type"] = "json_schema";
    wrapper["json_schema"] = std::move(inner);
    return wrapper;
}

std::optional<nlohmann::json> response_format_for_output(OutputType type, const std::optional<nlohmann::json>& schema)
{
    switch (type) {
    case OutputType::Text: return std::nullopt;
    case OutputType::TrafficLight: return wrap_response_format("traffic_light", parse_schema_text(kTrafficLightSchemaText));
    case OutputType::Annotations: return wrap_response_format("annotations", parse_schema_text(kAnnotationsSchemaText));
    case OutputType::Json:
        // Any set value counts, even a JSON null or {}; only an unset schema leads to the plain
        // JSON mode.
        if (schema)
            return wrap_response_format("ostrel_json", *schema);
        return nlohmann::json{{"type", "json_object"}};
    case OutputType::List: return wrap_response_format("list", parse_schema_text(kListSchemaText));
    case OutputType::PlaybookVerdicts:
        return wrap_response_format("playbook_verdicts", parse_schema_text(kPlaybookFindingsSchemaText));
    }
    return std::nullopt;
}

std::optional<nlohmann::json> response_format_with_missing_clauses(const OutputConfig& output)
{
    if (output.type == OutputType::TrafficLight && output.missing_clauses)
        return wrap_response_format("traffic_light", parse_schema_text(kTrafficLightMissingClausesSchemaText));
    return response_format_for_output(output.type, std::nullopt);
}

nlohmann::json playbook_findings_schema(const std::vector<std::string>& position_ids)
{
    nlohmann::json schema = parse_schema_text(kPlaybookFindingsSchemaText);
    const nlohmann::json::json_pointer position("/properties/findings/items/properties/position");
    // Indexing by pointer would create missing members, so the path is checked first. Without it
    // the schema stays as parsed and `position` is not limited.
    if (schema.contains(position)) {
        nlohmann::json limited = nlohmann::json::object();
        limited["type"] = "string";
        // Set to an array up front, so that an empty id list gives [] and not null.
        limited["enum"] = nlohmann::json::array();
        for (const std::string& id : position_ids)
            limited["enum"].push_back(id);
        schema[position] = std::move(limited);
    }
    return wrap_response_format("playbook_verdicts", std::move(schema));
}

std::vector<nlohmann::json> rows_to_json_values(const std::vector<SqlResultRow>& rows)
{
    std::vector<nlohmann::json> values;
    values.reserve(rows.size());
    for (const SqlResultRow& row : rows) {
        // Starts as an object, so a row without columns gives {} and not null. The object sorts
        // its keys, which removes the unordered map's arbitrary order.
        nlohmann::json object = nlohmann::json::object();
        for (const auto& [column, value] : row)
            object[column] = value;
        values.push_back(std::move(object));
    }
    return values;
}

} // namespace ostrel
