#pragma once

// The wording of every refusal that the record readers give, for YAML and for JSON alike, so
// that a text in the wrong place reads the same whichever format it came from:
//
//   invalid type: string "x", expected a boolean
//   invalid value: integer `-1`, expected u32
//   invalid length 2, expected struct Range with 3 elements
//   missing field `path`
//   duplicate field `tags`
//   unknown field `colour`, expected `color` or `label`
//   unknown variant `Draft`, expected `draft` or `active`
//
// A "found" text describes the value that was met (`describe_*`); an "expected" text says what
// was wanted: "a string", "a boolean", "a sequence", "a map", "struct <Name>", or a number
// type word ("u32", "u64", "i64", "f32", "f64").

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ostrel::decode {

// Expected texts shared by the readers.
inline constexpr std::string_view kString = "a string";
inline constexpr std::string_view kBoolean = "a boolean";
inline constexpr std::string_view kSequence = "a sequence";
inline constexpr std::string_view kMap = "a map";
inline constexpr std::string_view kFieldIdentifier = "field identifier";

// `text` in double quotes, with double quotes, backslashes and control characters escaped by a
// backslash (\n, \r, \t, \0, other controls as \u{7f}).
std::string quote(std::string_view text);

// The shortest decimal text that reads back to the same double: "1.0" for 1, "0.001234",
// "1e30", "1.234e33", "-0.0", "inf", "-inf", "NaN".
std::string format_shortest(double value);

// The same for single precision: 1 as "1.0", 0.1f as "0.1".
std::string format_shortest(float value);

// A double narrowed to single precision; values beyond its range become infinite (a plain cast
// would be undefined there).
float narrow_to_float(double value);

// Descriptions of a found value.
std::string describe_string(std::string_view text);  // string "x"
std::string describe_bool(bool value);               // boolean `true`
std::string describe_integer(std::string_view digits); // integer `5` (digits as written, sign included)
std::string describe_integer(std::int64_t value);
std::string describe_unsigned(std::uint64_t value);
std::string describe_float(double value);           // floating point `1.5`
inline constexpr std::string_view kDescribeSequence = "sequence";
inline constexpr std::string_view kDescribeMap = "map";

// The refusal texts.
std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string missing_field(std::string_view name);
std::string duplicate_field(std::string_view name);
std::string unknown_field(std::string_view name, std::span<const std::string_view> expected);
std::string unknown_variant(std::string_view name, std::span<const std::string_view> expected);

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`"; the expected part of the two texts above.
std::string one_of(std::span<const std::string_view> names);

} // namespace ostrel::decode
