#include "chat_tools/ostrel_input.hpp"

#include "chat_tools/record_reader.hpp"

namespace ostrel::chat_tools {

namespace {

constexpr std::string_view kInputFields[] = {"ostrel_id", "variables"};

} // namespace

Result<ExecuteOstrelInput> deserialize_execute_ostrel_input(const nlohmann::ordered_json& input)
{
    const records::Json value = records::sorted(input);
    auto object = OSTREL_TRY(records::open_object(value, "struct ExecuteOstrelInput", kInputFields));
    ExecuteOstrelInput record;
    while (auto member = OSTREL_TRY(object.next())) {
        switch (member->index) {
        case 0: record.ostrel_id = OSTREL_TRY(json::read_string(member->value)); break;
        case 1:
            if (!member->value.is_object())
                return fail(json::mismatch(member->value, decode::kMap));
            // The values go on exactly as sent, nested members in the model's order: they are
            // taken from the input itself, not from the sorted copy.
            for (const auto& [name, variable] : input.at("variables").items())
                record.variables.emplace(name, variable);
            break;
        }
    }
    OSTREL_TRY_VOID(object.require(0));
    return record;
}

} // namespace ostrel::chat_tools
