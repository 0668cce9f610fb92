/*
 * Words the refusals for JSON values of the wrong type. The description of the value found is
 * built first, then set beside the type that was expected.
 */
#include "app/json_decode.hpp"

namespace ostrel {

std::string describe_json_value(const nlohmann::ordered_json& value)
{
    switch (value.type()) {
    case nlohmann::ordered_json::value_t::string:
        // Dumping adds the quotes and escapes, so a text holding a quote mark still reads as one
        // string.
        return str_cat("string ", nlohmann::ordered_json(value).dump());
    case nlohmann::ordered_json::value_t::boolean:
        return str_cat("boolean `", value.get<bool>() ? "true" : "false", "`");
    case nlohmann::ordered_json::value_t::number_integer:
    // Signed and unsigned storage read the same: both 5 and -5 are an integer to the page.
    case nlohmann::ordered_json::value_t::number_unsigned:
        return str_cat("integer `", value.dump(), "`");
    case nlohmann::ordered_json::value_t::number_float:
        return str_cat("floating point `", value.dump(), "`");
    case nlohmann::ordered_json::value_t::array:
        return "sequence";
    // Containers are named by kind only, which keeps their contents out of the message.
    case nlohmann::ordered_json::value_t::object:
        return "map";
    case nlohmann::ordered_json::value_t::null:
    case nlohmann::ordered_json::value_t::discarded:
        return "null";
    case nlohmann::ordered_json::value_t::binary:
        return "byte array";
    }
    return "value";
}

Error invalid_json_type(const nlohmann::ordered_json& value, std::string_view expected)
{
    return Error::make("invalid type: ", describe_json_value(value), ", expected ", expected);
}

} // namespace ostrel
