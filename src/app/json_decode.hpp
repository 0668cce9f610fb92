/*
 * Turns a JSON value into a C++ type chosen at compile time. One template picks a branch by the
 * target type, and containers call it again for their elements, so nested types such as an
 * optional vector of maps need no code of their own. Types that match no branch go to their own
 * decode_json.
 */
#pragma once

// Decoding of JSON values into typed arguments and records. Each failure is described the way the
// page's refusal texts show it: "invalid type: string \"x\", expected a boolean".
//
// Built in: std::string, bool, the integer types, double, std::optional<T>, std::vector<T>,
// std::map<std::string, T> and nlohmann::ordered_json. A record type R gets its decoder by defining, in R's
// namespace, `Result<R> decode_json(const nlohmann::ordered_json& value, std::type_identity<R>)`.

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.hpp"
#include "util/type_shapes.hpp"

namespace ostrel {

// "string \"x\"", "integer `5`", "floating point `1.5`", "boolean `true`", "null", "sequence", "map".
std::string describe_json_value(const nlohmann::ordered_json& value);

// "invalid type: <described value>, expected <expected>".
Error invalid_json_type(const nlohmann::ordered_json& value, std::string_view expected);

namespace detail {
using type_shapes::is_optional;
using type_shapes::is_text_map;
using type_shapes::is_vector;

// The name of an integer type in refusals. The last two branches serve types distinct from the
// fixed-width ones, such as long long where std::int64_t is long.
template <class T>
constexpr std::string_view integer_name()
{
    if constexpr (std::is_same_v<T, std::int8_t>) return "i8";
    else if constexpr (std::is_same_v<T, std::uint8_t>) return "u8";
    else if constexpr (std::is_same_v<T, std::int16_t>) return "i16";
    else if constexpr (std::is_same_v<T, std::uint16_t>) return "u16";
    else if constexpr (std::is_same_v<T, std::int32_t>) return "i32";
    else if constexpr (std::is_same_v<T, std::uint32_t>) return "u32";
    else if constexpr (std::is_same_v<T, std::int64_t>) return "i64";
    else if constexpr (std::is_same_v<T, std::uint64_t>) return "u64";
    else if constexpr (std::is_signed_v<T>) return "i64";
    else return "u64";
}
} // namespace detail

template <class T>
Result<T> decode_value(const nlohmann::ordered_json& value)
{
    using json = nlohmann::ordered_json;
    if constexpr (std::is_same_v<T, json>) {
        return value;
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!value.is_string())
            return fail(invalid_json_type(value, "a string"));
        // Nothing is converted: the number 5 is refused for a string, just as "5" is for an
        // integer.
        return value.get<std::string>();
    } else if constexpr (std::is_same_v<T, bool>) {
        // This branch must stay ahead of the integer one, because bool also counts as an integral
        // type.
        if (!value.is_boolean())
            return fail(invalid_json_type(value, "a boolean"));
        return value.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        // True for signed and unsigned storage but not for floating point, so 1.0 is refused even
        // though it is whole.
        if (!value.is_number_integer())
            return fail(invalid_json_type(value, detail::integer_name<T>()));
        // Unsigned values are compared as 64-bit unsigned, since those above the signed maximum
        // would not survive a read as std::int64_t. For std::uint8_t, 300 exceeds 255 and is
        // refused as an invalid value, not an invalid type.
        if (value.is_number_unsigned()) {
            auto number = value.get<std::uint64_t>();
            if (number > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
                return fail(str_cat("invalid value: integer `", number, "`, expected ", detail::integer_name<T>()));
            return static_cast<T>(number);
        }
        auto number = value.get<std::int64_t>();
        // The lower bound refuses -1 for an unsigned type, whose minimum is 0. The upper bound is
        // tested only for positive numbers: cast to unsigned, -5 would become huge and fail for
        // std::int8_t.
        if (number < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
            (number > 0 && static_cast<std::uint64_t>(number) > static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
            return fail(str_cat("invalid value: integer `", number, "`, expected ", detail::integer_name<T>()));
        return static_cast<T>(number);
    } else if constexpr (std::is_floating_point_v<T>) {
        // Integers are accepted here too, so 5 decodes as 5.0.
        if (!value.is_number())
            return fail(invalid_json_type(value, "f64"));
        return value.get<T>();
    } else if constexpr (detail::is_optional<T>::value) {
        // Null gives the empty optional; any other value must decode as the inner type, so a wrong
        // type is still refused.
        if (value.is_null())
            return T{};
        return T{OSTREL_TRY(decode_value<typename T::value_type>(value))};
    } else if constexpr (detail::is_vector<T>::value) {
        // A binary value is not an array, so even a vector of bytes refuses it.
        if (!value.is_array())
            return fail(invalid_json_type(value, "a sequence"));
        T items;
        items.reserve(value.size());
        for (const auto& item : value)
            items.push_back(OSTREL_TRY(decode_value<typename T::value_type>(item)));
        return items;
    } else if constexpr (detail::is_text_map<T>::value) {
        if (!value.is_object())
            return fail(invalid_json_type(value, "a map"));
        // The map sorts by key, so the order of the object's members is not kept.
        T items;
        for (auto member = value.begin(); member != value.end(); ++member)
            items.emplace(member.key(), OSTREL_TRY(decode_value<typename T::mapped_type>(member.value())));
        return items;
    } else {
        // The type_identity argument carries no data: it selects the overload and lets
        // argument-dependent lookup find a decoder in the namespace of T.
        return decode_json(value, std::type_identity<T>{});
    }
}

} // namespace ostrel
