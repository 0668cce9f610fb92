#pragma once

// The two readers of a recipe: the JSON value that the page sends as the argument `ost`, and the
// YAML text of a recipe file or of a built-in recipe. Both apply one set of field rules:
// - keys exact and case-sensitive; keys the record does not name skipped at every level
//   (`broken_reasons` among them); `id`, `name` and `template` required ("missing field `id`");
// - null is "unset" for the optional members only (`batch`, `system`, `temperature`,
//   `max_tokens`, `model`, `icon`, `category`, the optional variable fields);
// - `mode`, `engine`, the output type and `shared_context` take exactly their words
//   ("unknown variant `Fast`, expected `fast` or `quality`");
// - `max_tokens` an integer from 0 to 4294967295, `temperature` any number rounded to 32 bits;
// - `created` and `updated` RFC 3339 text, converted to UTC; absent, each is the clock's time;
// - `variables` a map of definitions (a mapping with `type`, or a sequence of the tag and
//   every field by position); a later definition of a name replaces the earlier one.
// They differ where the inputs do: in YAML a text member takes any scalar's text (an unquoted
// 2024 is the text 2024) while variable texts must be texts; a YAML refusal carries the key path
// of the value and " at line L column C"; a key given twice in a YAML mapping is refused.
// Neither sets `broken_reasons` or `source_path`. Nothing of a refused recipe is kept.

#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "ostrels/ostrel.hpp"
#include "util/result.hpp"

namespace ostrel {

// The recipe of the page's argument. The message is the bare refusal; the dispatcher names the
// argument and the command in front of it.
Result<Ostrel> deserialize_ostrel_arg(const nlohmann::ordered_json& value);
Result<Ostrel> deserialize_ostrel_arg(const nlohmann::json& value);

// The recipe of one YAML document. Also fails with "EOF while parsing a value" for a text
// without a document, with "deserializing from YAML containing more than one document is not
// supported", and with the YAML parser's message for a syntax error.
Result<Ostrel> parse_ostrel_yaml(std::string_view text);

// The one document of `text` as a plain JSON value (objects with keys in byte order), under the
// same document rules and limits: at most 128 nested collections, aliases within their budget,
// no local tags, no list or mapping used as a key.
Result<nlohmann::json> parse_yaml_value(std::string_view text);

// The dispatcher's decoders for an argument of type Ostrel, and of an output type given alone
// (its name; an optional one takes null as absent).
inline Result<Ostrel> decode_json(const nlohmann::ordered_json& value, std::type_identity<Ostrel>)
{
    return deserialize_ostrel_arg(value);
}
Result<OutputType> decode_json(const nlohmann::ordered_json& value, std::type_identity<OutputType>);

} // namespace ostrel
