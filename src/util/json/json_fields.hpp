#pragma once

// Reading and writing a JSON record by its field table (util/record_fields.hpp); the usage is
// described at the top of util/json/json_reader.hpp.

#include <cstdint>
#include <map>
#include <span>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/json/json_reader.hpp"
#include "util/record_fields.hpp"
#include "util/type_shapes.hpp"

namespace ostrel {

namespace json_fields_detail {
template <class T> struct is_json : std::false_type {};
template <> struct is_json<nlohmann::json> : std::true_type {};
template <> struct is_json<nlohmann::ordered_json> : std::true_type {};
using type_shapes::is_optional;
using type_shapes::is_text_map;
using type_shapes::is_vector;
} // namespace json_fields_detail

namespace json {
// The forms a record is read from: an object by key, or also an array of its fields in order.
enum class RecordForm : unsigned char { ObjectOrArray, Object };

template <class Record, class Json, std::size_t N>
Result<SeenFields<N>> read_fields(const Json& value, std::string_view expected, const Field<Record, Json> (&table)[N],
                                  Record& record, RecordForm form = RecordForm::ObjectOrArray);
template <class Record, class Json, std::size_t N>
Json write_fields(const Record& record, const Field<Record, Json> (&table)[N]);
} // namespace json

// Members of plain types in JSON: a text, a boolean, u32/u64/i32/i64, f32/f64 with the readers
// of json_reader.hpp; std::optional<T> (null or a left-out key is none, and none is left out
// when written); std::vector<T> (an array, anything else refused wanting a sequence); a JSON
// value kept as it is; std::map<std::string, T> (an object of free keys); a record that names its
// table in RecordFields; an enumeration by its EnumNames.
template <class Json>
    requires json_fields_detail::is_json<Json>::value
struct FieldCodec<Json> {
    using Out = Json;

    template <class T>
    static Result<T> read(const Json& value)
    {
        if constexpr (std::is_same_v<T, std::string>) {
            return json::read_string(value);
        } else if constexpr (std::is_same_v<T, bool>) {
            return json::read_bool(value);
        } else if constexpr (std::is_same_v<T, std::uint32_t>) {
            return json::read_u32(value);
        } else if constexpr (std::is_same_v<T, std::uint64_t>) {
            return json::read_u64(value);
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
            return json::read_i32(value);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
            return json::read_i64(value);
        } else if constexpr (std::is_same_v<T, float>) {
            return json::read_f32(value);
        } else if constexpr (std::is_same_v<T, double>) {
            return json::read_f64(value);
        } else if constexpr (json_fields_detail::is_json<T>::value) {
            return T(value);
        } else if constexpr (json_fields_detail::is_optional<T>::value) {
            return json::read_optional(&value, read<typename T::value_type>);
        } else if constexpr (json_fields_detail::is_text_map<T>::value) {
            if (!value.is_object())
                return fail(json::mismatch(value, decode::kMap));
            T items;
            for (auto item = value.begin(); item != value.end(); ++item)
                items.emplace(item.key(), OSTREL_TRY(read<typename T::mapped_type>(item.value())));
            return items;
        } else if constexpr (HasEnumNames<T>) {
            return static_cast<T>(OSTREL_TRY(json::read_variant(value, std::span<const std::string_view>(EnumNames<T>::names))));
        } else if constexpr (HasRecordFields<T>) {
            T record = start_of<T>();
            OSTREL_TRY_VOID(json::read_fields(value, RecordFields<T>::expected, RecordFields<T>::template table<Json>(), record));
            return record;
        } else if constexpr (json_fields_detail::is_vector<T>::value) {
            if (!value.is_array())
                return fail(json::mismatch(value, decode::kSequence));
            T items;
            items.reserve(value.size());
            for (const auto& item : value)
                items.push_back(OSTREL_TRY(read<typename T::value_type>(item)));
            return items;
        } else {
            static_assert(sizeof(T) == 0, "a member of this type needs a row with its own reader");
        }
    }

    static Json null() { return Json(nullptr); }

    template <class T>
    static std::optional<Json> write(const T& member)
    {
        if constexpr (json_fields_detail::is_optional<T>::value) {
            if (!member)
                return std::nullopt;
            return write<typename T::value_type>(*member);
        } else if constexpr (json_fields_detail::is_vector<T>::value) {
            Json items = Json::array();
            for (const auto& item : member)
                items.push_back(*write<typename T::value_type>(item));
            return items;
        } else if constexpr (json_fields_detail::is_text_map<T>::value) {
            Json items = Json::object();
            for (const auto& [key, item] : member)
                items[key] = *write<typename T::mapped_type>(item);
            return items;
        } else if constexpr (HasEnumNames<T>) {
            return Json(std::string(EnumNames<T>::names[static_cast<std::size_t>(member)]));
        } else if constexpr (HasRecordFields<T>) {
            return json::write_fields(member, RecordFields<T>::template table<Json>());
        } else {
            return Json(member);
        }
    }
};

namespace json {

// Reads the members of `value` into `record` by the rows of `table` (a constexpr array of
// Field<Record, Json>): an object by key, keys no row names passed over, or (unless `form` is
// Object) an array of the fields in table order (ObjectReader's rules); another value fails
// wanting `expected`. Then the first Required row not met fails (in the array form, also an
// InArray row).
// So a bad value comes before a missing field, and of several bad values the first met. Gives
// the rows met, for records that check more after.
template <class Record, class Json, std::size_t N>
Result<SeenFields<N>> read_fields(const Json& value, std::string_view expected, const Field<Record, Json> (&table)[N],
                                  Record& record, RecordForm form)
{
    if (form == RecordForm::Object && !value.is_object())
        return fail(mismatch(value, expected));
    SeenFields<N> met{field_names(table), {}};
    auto object = OSTREL_TRY(ObjectReader<Json>::open(value, expected, met.names));
    while (auto member = OSTREL_TRY(object.next()))
        if (member->index != kUnknownMember)
            OSTREL_TRY_VOID(table[member->index].read(member->value, record));
    for (std::size_t row_idx = 0; row_idx < N; ++row_idx) {
        const auto presence = table[row_idx].presence;
        if (presence == Presence::Required || (presence == Presence::InArray && value.is_array()))
            OSTREL_TRY_VOID(object.require(row_idx));
        met.seen[row_idx] = object.seen(row_idx);
    }
    return met;
}

// For a record whose rule for a field depends on others (checked after read_fields): fails as a
// missing field `name` would unless it was met, "missing field `x`" for an object and the
// invalid length of ObjectReader::require for the array form.
template <class Record, class Json, std::size_t N>
Result<void> require_field(const Json& value, std::string_view expected, const Field<Record, Json> (&table)[N],
                           const SeenFields<N>& met, std::string_view name)
{
    if (met.has(name))
        return ok();
    auto object = OSTREL_TRY(ObjectReader<Json>::open(value, expected, met.names));
    for (std::size_t row_idx = 0; row_idx < N; ++row_idx)
        if (table[row_idx].name == name)
            return object.require(row_idx);
    return ok();
}

// A record read wholly by its table, starting from `start_of<Record>()`.
template <class Record, class Json, std::size_t N>
Result<Record> read_record(const Json& value, std::string_view expected, const Field<Record, Json> (&table)[N],
                           RecordForm form = RecordForm::ObjectOrArray)
{
    Record record = start_of<Record>();
    OSTREL_TRY_VOID(read_fields(value, expected, table, record, form));
    return record;
}

// The object of `record`'s fields in table order; rows without a writer, and fields whose
// writer gives none, are left out.
template <class Record, class Json, std::size_t N>
Json write_fields(const Record& record, const Field<Record, Json> (&table)[N])
{
    Json object = Json::object();
    for (const auto& row : table)
        if (row.write)
            if (auto written = row.write(record))
                object[std::string(row.name)] = std::move(*written);
    return object;
}

} // namespace json

} // namespace ostrel
