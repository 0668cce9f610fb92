/*
 * Reads the JSON input of the prompt tool through three field tables, one for each record type,
 * which records::read_record applies. The reading nests: the input's table reads each prompt with
 * deserialize_user_prompt_def, whose table in turn reads each option with
 * deserialize_prompt_option.
 */
#include "chat_tools/prompt_input.hpp"

#include "chat_tools/record_reader.hpp"

namespace ostrel::chat_tools {

namespace {

using records::Json;
using records::read_optional_string;

// A null is a successful read that yields no list, whereas [] goes through read_list and yields a
// list of length 0.
Result<std::optional<std::vector<PromptOption>>> read_optional_options(const Json& value)
{
    if (value.is_null())
        return std::nullopt;
    return std::optional(OSTREL_TRY(records::read_list(value, deserialize_prompt_option)));
}

// Fields in declaration order: the order in which missing ones are named.
constexpr Field<PromptOption, Json> kOptionFields[] = {
    read_only_member<Json, &PromptOption::value>("value", Presence::Required),
    read_only_member<Json, &PromptOption::label>("label", Presence::Required),
    read_by<Json, &PromptOption::description, read_optional_string>("description"),
};

// The JSON key "default" fills default_value, because default is a reserved word in C++.
constexpr Field<UserPromptDef, Json> kPromptFields[] = {
    read_only_member<Json, &UserPromptDef::id>("id", Presence::Required),
    read_only_member<Json, &UserPromptDef::question>("question", Presence::Required),
    read_only_member<Json, &UserPromptDef::type>("type", Presence::Required),
    read_by<Json, &UserPromptDef::options, read_optional_options>("options"),
    read_by<Json, &UserPromptDef::default_value, read_optional_string>("default"),
    read_only_member<Json, &UserPromptDef::required>("required"),
};

constexpr Field<PromptUserInput, Json> kInputFields[] = {
    read_by<Json, &PromptUserInput::prompts, records::list_of<deserialize_user_prompt_def>>("prompts", Presence::Required),
    read_by<Json, &PromptUserInput::context, read_optional_string>("context"),
};

} // namespace

Result<PromptOption> deserialize_prompt_option(const Json& value)
{
    return records::read_record(value, "struct PromptOption", kOptionFields);
}

Result<UserPromptDef> deserialize_user_prompt_def(const Json& value)
{
    return records::read_record(value, "struct UserPromptDef", kPromptFields);
}

Result<PromptUserInput> deserialize_prompt_user_input(const nlohmann::ordered_json& input)
{
    // Sorting happens once, at the outermost record. The nested readers rely on it and do not sort
    // again, so a new entry point has to pass sorted values too.
    return records::read_record(records::sorted(input), "struct PromptUserInput", kInputFields);
}

} // namespace ostrel::chat_tools
