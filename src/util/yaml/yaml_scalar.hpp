#pragma once

// What a scalar means under the YAML 1.2 core schema, the one schema the system reads with:
//   null   ~, null, Null, NULL and the empty plain scalar
//   bool   true, True, TRUE, false, False, FALSE (not yes/no/on/off)
//   int    decimal with an optional sign, 0x hexadecimal, 0o octal, 0b binary; a leading zero
//          followed by digits only (0123) is text
//   float  decimal with a point or an exponent, .inf, -.inf, .nan (and their Inf/INF, NaN/NAN
//          forms); a value too large for a double is text
//   text   everything else
// Only plain scalars are resolved; a quoted or block scalar is always text. A local tag
// ("!name") leaves a plain scalar's meaning as it is; !!null, !!bool, !!int and !!float demand
// their form; !!str and any other tag make text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"
#include "util/yaml/yaml_node.hpp"

namespace ostrel::yaml {

enum class ScalarType : std::uint8_t { Null, Bool, Int, Float, String };

struct ScalarValue {
    ScalarType type = ScalarType::String;
    bool boolean = false;
    // Int: sign and magnitude; 128 bits hold every integer the text can write before it
    // becomes a float.
    bool negative = false;
    unsigned __int128 magnitude = 0;
    // Float.
    double real = 0.0;

    std::optional<std::uint64_t> as_u64() const;
    std::optional<std::int64_t> as_i64() const;
    // Int or Float as a double.
    double as_double() const;
    // Int in decimal, with its minus sign.
    std::string integer_text() const;
};

// The meaning of a plain untagged scalar with this text.
ScalarValue resolve_plain(std::string_view text);

// The meaning of a scalar node (see the header comment for tags and styles). Fails only for a
// scalar under a core tag that does not have that tag's form, with
// 'invalid value: string "x", expected a boolean' (or "an integer", "a float", "null").
// A collection resolves as text; callers ask for scalars only.
Result<ScalarValue> resolve(const Node& node);

// The found-value description of a node for an invalid-type message: "unit value",
// "boolean `true`", "integer `5`", "floating point `1.5`", 'string "x"', "sequence", "map".
std::string describe(const Node& node);

// True for a plain untagged scalar that means null.
bool is_null_text(std::string_view text);

} // namespace ostrel::yaml
