#include "chat_tools/prompt_input.hpp"

#include "chat_tools/record_reader.hpp"

namespace ostrel::chat_tools {

namespace {

using records::Json;
using records::open_object;
using records::read_optional_string;

// Fields in declaration order: the order in which missing ones are named.
constexpr std::string_view kInputFields[] = {"prompts", "context"};
constexpr std::string_view kPromptFields[] = {"id", "question", "type", "options", "default", "required"};
constexpr std::string_view kOptionFields[] = {"value", "label", "description"};

Result<std::optional<std::vector<PromptOption>>> read_optional_options(const Json& value)
{
    if (value.is_null())
        return std::nullopt;
    return std::optional(OSTREL_TRY(records::read_list(value, deserialize_prompt_option)));
}

} // namespace

Result<PromptOption> deserialize_prompt_option(const Json& value)
{
    auto object = OSTREL_TRY(open_object(value, "struct PromptOption", kOptionFields));
    PromptOption option;
    while (auto member = OSTREL_TRY(object.next())) {
        switch (member->index) {
        case 0: option.value = OSTREL_TRY(json::read_string(member->value)); break;
        case 1: option.label = OSTREL_TRY(json::read_string(member->value)); break;
        case 2: option.description = OSTREL_TRY(read_optional_string(member->value)); break;
        }
    }
    OSTREL_TRY_VOID(object.require(0));
    OSTREL_TRY_VOID(object.require(1));
    return option;
}

Result<UserPromptDef> deserialize_user_prompt_def(const Json& value)
{
    auto object = OSTREL_TRY(open_object(value, "struct UserPromptDef", kPromptFields));
    UserPromptDef prompt;
    while (auto member = OSTREL_TRY(object.next())) {
        switch (member->index) {
        case 0: prompt.id = OSTREL_TRY(json::read_string(member->value)); break;
        case 1: prompt.question = OSTREL_TRY(json::read_string(member->value)); break;
        case 2: prompt.type = OSTREL_TRY(json::read_string(member->value)); break;
        case 3: prompt.options = OSTREL_TRY(read_optional_options(member->value)); break;
        case 4: prompt.default_value = OSTREL_TRY(read_optional_string(member->value)); break;
        case 5: prompt.required = OSTREL_TRY(json::read_bool(member->value)); break;
        }
    }
    OSTREL_TRY_VOID(object.require(0));
    OSTREL_TRY_VOID(object.require(1));
    OSTREL_TRY_VOID(object.require(2));
    return prompt;
}

Result<PromptUserInput> deserialize_prompt_user_input(const nlohmann::ordered_json& input)
{
    const Json value = records::sorted(input);
    auto object = OSTREL_TRY(open_object(value, "struct PromptUserInput", kInputFields));
    PromptUserInput record;
    while (auto member = OSTREL_TRY(object.next())) {
        switch (member->index) {
        case 0: record.prompts = OSTREL_TRY(records::read_list(member->value, deserialize_user_prompt_def)); break;
        case 1: record.context = OSTREL_TRY(read_optional_string(member->value)); break;
        }
    }
    OSTREL_TRY_VOID(object.require(0));
    return record;
}

} // namespace ostrel::chat_tools
