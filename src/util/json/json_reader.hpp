#pragma once

// Typed reading of JSON values (page arguments, stored records) with the refusal texts of
// util/decode_messages.hpp. The texts carry no position: a value read from an argument object
// has none, and the dispatcher puts the key and the command in front:
//
//   invalid args `enabled` for command `set_indexing_enabled`: invalid type: string "yes", expected a boolean
//
// Found values are described as: null, boolean `true`, integer `5`, floating point `1.5`
// (shortest form, 3.0 for a whole value), string "x" (escaped), sequence, map.
//
// A record is read and written by its field table (util/record_fields.hpp): one row per field
// with its key, the member it fills and how its value is read and written. The rows are found by
// key, never by position, so a field added anywhere in the table cannot take a neighbour's value.
// A table written over `Value` serves the JSON reader (util/json/json_fields.hpp) and the YAML
// reader (util/yaml/yaml_fields.hpp) alike:
//
//   struct CharRange { std::uint64_t from = 0; std::uint64_t to = 0; std::optional<std::string> label; };
//
//   template <class Value>
//   inline constexpr Field<CharRange, Value> kCharRangeFields[] = {
//       member<Value, &CharRange::from>("from", Presence::Required),
//       member<Value, &CharRange::to>("to", Presence::Required),
//       // A row of its own where the member's type is not a plain one, or the value is checked:
//       {"label",
//        [](const Value& value, CharRange& range) -> Result<void> {
//            range.label = OSTREL_TRY(FieldCodec<Value>::template read<std::optional<std::string>>(value));
//            return ok();
//        },
//        [](const CharRange& range) { return FieldCodec<Value>::write(range.label); }},
//   };
//
//   Result<CharRange> read_char_range(const nlohmann::json& value)
//   {
//       return json::read_record(value, "struct CharRange", kCharRangeFields<nlohmann::json>);
//   }
//   nlohmann::ordered_json to_json(const CharRange& range)
//   {
//       return json::write_fields(range, kCharRangeFields<nlohmann::ordered_json>); // keys in table order
//   }
//
// json::read_fields reads the members first (keys no row names are passed over) and settles the
// Required rows after, which gives the order of faults the records promise: a bad value before
// a missing field, and of several bad values the first met. It hands back the rows met, so
// a record with more rules (defaults that depend on other fields, aliases, checks across
// fields) applies them after the table-driven read. A record nested in another, or held in a
// list, names its table in RecordFields<Record> and is then read and written as a member.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/decode_messages.hpp"
#include "util/result.hpp"

namespace ostrel::json {

// The found-value description of `value`.
template <class Json>
std::string describe(const Json& value);

// "invalid type: <describe(value)>, expected <expected>".
template <class Json>
std::string mismatch(const Json& value, std::string_view expected);

// Each refuses another kind of value with the invalid-type message ("a string", "a boolean",
// "u32", ...); the integer readers refuse a float and refuse an integer outside their range
// (a negative one for the unsigned readers) with the invalid-value message. The float readers
// take any number.
template <class Json> Result<std::string> read_string(const Json& value);
template <class Json> Result<bool> read_bool(const Json& value);
template <class Json> Result<std::uint32_t> read_u32(const Json& value);
template <class Json> Result<std::uint64_t> read_u64(const Json& value);
template <class Json> Result<std::int32_t> read_i32(const Json& value);
template <class Json> Result<std::int64_t> read_i64(const Json& value);
template <class Json> Result<float> read_f32(const Json& value);
template <class Json> Result<double> read_f64(const Json& value);

// The index of the name that the string `value` holds; another string fails with
// "unknown variant `x`, expected ...", another kind of value with the invalid-type message
// wanting "a string".
template <class Json>
Result<std::size_t> read_variant(const Json& value, std::span<const std::string_view> names);

// None for an absent member (null pointer) or JSON null, otherwise `read(*member)`.
template <class Json, class Read>
auto read_optional(const Json* member, Read&& read)
    -> Result<std::optional<typename std::invoke_result_t<Read&, const Json&>::value_type>>
{
    if (!member || member->is_null())
        return std::nullopt;
    auto value = std::invoke(read, *member);
    if (!value)
        return fail(std::move(value).error());
    return std::optional(std::move(*value));
}

inline constexpr std::size_t kUnknownMember = static_cast<std::size_t>(-1);

// The members of a JSON value read as a record: an object by key (keys the record does not
// name come with index kUnknownMember), or an array of the record's fields in declaration order.
template <class Json>
class ObjectReader {
public:
    struct Member {
        std::string_view key;
        std::size_t index = kUnknownMember;
        const Json& value;
    };

    // Any value other than an object or array fails with the invalid-type message wanting
    // `expected` ("struct CharRange"). The reader keeps views of `value` and `fields`, which must
    // outlive it.
    static Result<ObjectReader> open(const Json& value, std::string_view expected,
                                     std::span<const std::string_view> fields);

    // The next member in the object's order (ascending keys for nlohmann::json), or none after
    // the last. In the array form, the elements as the fields in order; more elements than fields
    // fail with "invalid length N, expected fewer elements in array".
    Result<std::optional<Member>> next();

    bool seen(std::size_t field_index) const;

    // "missing field `x`" unless the field was met; in the array form, a field beyond the array's
    // end gives "invalid length N, expected <expected> with M elements".
    Result<void> require(std::size_t field_index) const;

    // The member for a declared field, or null when it is absent.
    const Json* find(std::size_t field_index) const;

private:
    ObjectReader(const Json& value, std::string_view expected, std::span<const std::string_view> fields);

    const Json* m_value;
    std::string m_expected;
    std::span<const std::string_view> m_fields;
    std::vector<bool> m_seen;
    typename Json::const_iterator m_position;
    std::size_t m_element = 0;
};

extern template class ObjectReader<nlohmann::json>;
extern template class ObjectReader<nlohmann::ordered_json>;

} // namespace ostrel::json
