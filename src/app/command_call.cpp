#include "app/command_call.hpp"

namespace ostrel {

Result<const nlohmann::ordered_json*> CommandCall::find_member(std::string_view key) const
{
    const auto* object = std::get_if<nlohmann::ordered_json>(&m_invocation.payload);
    if (!object)
        return fail(refusal(key, str_cat("command ", m_row.name, " expected a value for key ", key,
                                         " but the IPC call used a bytes payload")));
    if (!object->is_object())
        return static_cast<const nlohmann::ordered_json*>(nullptr);
    auto found = object->find(key);
    if (found == object->end())
        return static_cast<const nlohmann::ordered_json*>(nullptr);
    return &*found;
}

Error CommandCall::refusal(std::string_view key, std::string_view detail) const
{
    return Error::make("invalid args `", key, "` for command `", m_row.name, "`: ", detail);
}

Result<const RawBytes*> CommandCall::raw_body() const
{
    const auto* bytes = std::get_if<RawBytes>(&m_invocation.payload);
    if (!bytes)
        return fail("command ", m_row.name, " expected a bytes payload but the IPC call sent JSON");
    return bytes;
}

std::optional<std::string> CommandCall::header(std::string_view lower_case_name) const
{
    auto found = m_invocation.headers.find(std::string(lower_case_name));
    if (found == m_invocation.headers.end())
        return std::nullopt;
    return found->second;
}

} // namespace ostrel
