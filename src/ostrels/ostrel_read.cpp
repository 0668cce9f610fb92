/*
 * Turns JSON values and YAML text into recipes by wrapping either input in a source object and
 * handing it to the one reader, recipe_read::read_ostrel.
 */
#include "ostrels/ostrel_read.hpp"

#include "ostrels/recipe_read_rules.hpp"

namespace ostrel {

Result<Ostrel> deserialize_ostrel_arg(const nlohmann::ordered_json& value)
{
    return recipe_read::read_ostrel(recipe_read::JsonSource(value));
}

Result<Ostrel> deserialize_ostrel_arg(const nlohmann::json& value)
{
    return recipe_read::read_ostrel(recipe_read::JsonSource(value));
}

Result<OutputType> decode_json(const nlohmann::ordered_json& value, std::type_identity<OutputType>)
{
    // The cast takes the position of the matched word as the enumerator, so kOutputTypeNames must
    // follow the order of OutputType.
    return static_cast<OutputType>(OSTREL_TRY(json::read_variant(value, kOutputTypeNames)));
}

Result<Ostrel> parse_ostrel_yaml(std::string_view text)
{
    return yaml::decode(text, [](const yaml::Cursor& at) { return recipe_read::read_ostrel(recipe_read::YamlSource(at)); });
}

Result<nlohmann::json> parse_yaml_value(std::string_view text)
{
    return yaml::decode(text, [](const yaml::Cursor& at) { return recipe_read::YamlSource(at).read_json(); });
}

} // namespace ostrel
