/*
 * Forwards two readers of the JSON layer as plain functions of one value, a shape that read_list
 * can take.
 */
#include "chat_tools/record_reader.hpp"

namespace ostrel::chat_tools::records {

Result<std::optional<std::string>> read_optional_string(const Json& value)
{
    return json::read_optional(&value, [](const Json& member) { return json::read_string(member); });
}

Result<std::uint64_t> read_unsigned(const Json& value) { return json::read_u64(value); }

} // namespace ostrel::chat_tools::records
