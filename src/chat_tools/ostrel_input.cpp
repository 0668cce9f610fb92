#include "chat_tools/ostrel_input.hpp"

#include "chat_tools/record_reader.hpp"

namespace ostrel::chat_tools {

namespace {

using records::Json;

// Only checked here: the values are taken after, from the input itself.
Result<void> check_variables(const Json& value, ExecuteOstrelInput&)
{
    if (!value.is_object())
        return fail(json::mismatch(value, decode::kMap));
    return ok();
}

constexpr Field<ExecuteOstrelInput, Json> kInputFields[] = {
    read_only_member<Json, &ExecuteOstrelInput::ostrel_id>("ostrel_id", Presence::Required),
    {"variables", check_variables},
};

} // namespace

Result<ExecuteOstrelInput> deserialize_execute_ostrel_input(const nlohmann::ordered_json& input)
{
    const Json value = records::sorted(input);
    ExecuteOstrelInput record;
    const auto met = OSTREL_TRY(json::read_fields(value, "struct ExecuteOstrelInput", kInputFields, record, json::RecordForm::Object));
    // The values go on exactly as sent, nested members in the model's order: they are taken from
    // the input itself, not from the sorted copy.
    if (met.has("variables"))
        for (const auto& [name, variable] : input.at("variables").items())
            record.variables.emplace(name, variable);
    return record;
}

} // namespace ostrel::chat_tools
