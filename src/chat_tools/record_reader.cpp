#include "chat_tools/record_reader.hpp"

namespace ostrel::chat_tools::records {

Result<json::ObjectReader<Json>> open_object(const Json& value, std::string_view expected,
                                      std::span<const std::string_view> fields)
{
    // The general readers also take a record written as an array of its fields; the tools'
    // schemas offer only objects, so an array is refused like any other kind.
    if (!value.is_object())
        return fail(json::mismatch(value, expected));
    return json::ObjectReader<Json>::open(value, expected, fields);
}

Result<std::optional<std::string>> read_optional_string(const Json& value)
{
    return json::read_optional(&value, [](const Json& member) { return json::read_string(member); });
}

Result<std::uint64_t> read_unsigned(const Json& value) { return json::read_u64(value); }

} // namespace ostrel::chat_tools::records
