/*
 * Turns optional attribute strings into bounded numbers; neither function reports a bad value,
 * they answer with nullopt or 1 instead.
 */
#include "convert/odt/odt_attributes.hpp"

#include <algorithm>

#include "convert/office_xml/office_text.hpp"

namespace ostrel::convert {

std::optional<std::uint8_t> heading_level_from(const std::optional<std::string>& value)
{
    if (!value)
        return std::nullopt;
    const auto number = parse_u32_value(*value);
    // Above 255 counts as unreadable, not as a deep level: "200" gives 6, "256" gives nullopt.
    if (!number || *number > 255)
        return std::nullopt;
    return static_cast<std::uint8_t>(std::clamp<std::uint32_t>(*number, 1, 6));
}

std::uint32_t column_count_from(const std::optional<std::string>& value)
{
    if (!value)
        return 1;
    return parse_u32_value(*value).value_or(1);
}

} // namespace ostrel::convert
