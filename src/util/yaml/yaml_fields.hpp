#pragma once

// Reading and writing a YAML record by its field table (util/record_fields.hpp); the usage is
// described at the top of util/json/json_reader.hpp, the same rows serving both languages.

#include <cstdint>
#include <map>
#include <span>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "util/record_fields.hpp"
#include "util/yaml/yaml_node.hpp"
#include "util/yaml/yaml_reader.hpp"
#include "util/type_shapes.hpp"

namespace ostrel {

namespace yaml_fields_detail {
using type_shapes::is_optional;
using type_shapes::is_text_map;
using type_shapes::is_vector;
} // namespace yaml_fields_detail

namespace yaml {
// What a record does with a key no row names, for records that keep such keys; by default the
// key is passed over with its value.
template <class Record>
using OtherKey = Result<void> (*)(const MapReader& map, const Field& entry, Record& record);

template <class Record, std::size_t N>
Result<SeenFields<N>> read_fields(const Cursor& at, std::string_view expected, const ostrel::Field<Record, Cursor> (&table)[N],
                                  Record& record, OtherKey<Record> other_key = nullptr);
template <class Record, std::size_t N>
Node write_fields(const Record& record, const ostrel::Field<Record, Cursor> (&table)[N]);
} // namespace yaml

// Members of plain types in YAML: a text (written single-quoted, which the writer turns plain
// wherever it reads back as the same text), a boolean, u32/u64/i32/i64 (written plain), f32/f64
// (read only), std::optional<T> (a null is none, and none is left out when written),
// std::vector<T> (a sequence), a yaml::Node kept as it is, std::map<std::string, T> (a mapping of
// free keys, a later entry for a key replacing the earlier; keys written as texts), a record
// that names its table in RecordFields, an enumeration by its EnumNames (written plain).
template <>
struct FieldCodec<yaml::Cursor> {
    using Out = yaml::Node;

    template <class T>
    static Result<T> read(const yaml::Cursor& value)
    {
        if constexpr (std::is_same_v<T, std::string>) {
            return value.read_string();
        } else if constexpr (std::is_same_v<T, bool>) {
            return value.read_bool();
        } else if constexpr (std::is_same_v<T, std::uint32_t>) {
            return value.read_u32();
        } else if constexpr (std::is_same_v<T, std::uint64_t>) {
            return value.read_u64();
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
            return value.read_i32();
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
            return value.read_i64();
        } else if constexpr (std::is_same_v<T, float>) {
            return value.read_f32();
        } else if constexpr (std::is_same_v<T, double>) {
            return value.read_f64();
        } else if constexpr (std::is_same_v<T, yaml::Node>) {
            return value.read_value();
        } else if constexpr (yaml_fields_detail::is_optional<T>::value) {
            return value.read_optional(read<typename T::value_type>);
        } else if constexpr (yaml_fields_detail::is_text_map<T>::value) {
            auto map = OSTREL_TRY(value.read_map(decode::kMap));
            T items;
            while (auto entry = OSTREL_TRY(map.next()))
                items[entry->key] = OSTREL_TRY(read<typename T::mapped_type>(entry->value));
            return items;
        } else if constexpr (HasEnumNames<T>) {
            return static_cast<T>(OSTREL_TRY(value.read_variant(EnumNames<T>::names)));
        } else if constexpr (HasRecordFields<T>) {
            T record = start_of<T>();
            OSTREL_TRY_VOID(yaml::read_fields(value, RecordFields<T>::expected, RecordFields<T>::template table<yaml::Cursor>(), record));
            return record;
        } else if constexpr (yaml_fields_detail::is_vector<T>::value) {
            auto list = OSTREL_TRY(value.read_sequence());
            T items;
            while (auto item = OSTREL_TRY(list.next()))
                items.push_back(OSTREL_TRY(read<typename T::value_type>(*item)));
            return items;
        } else {
            static_assert(sizeof(T) == 0, "a member of this type needs a row with its own reader");
        }
    }

    template <class T>
    static std::optional<yaml::Node> write(const T& member)
    {
        if constexpr (std::is_same_v<T, std::string>) {
            return yaml::Node::scalar(member, yaml::ScalarStyle::SingleQuoted);
        } else if constexpr (std::is_same_v<T, bool>) {
            return yaml::plain(member ? "true" : "false");
        } else if constexpr (std::is_integral_v<T>) {
            return yaml::plain(std::to_string(member));
        } else if constexpr (std::is_same_v<T, yaml::Node>) {
            return member;
        } else if constexpr (yaml_fields_detail::is_text_map<T>::value) {
            std::vector<yaml::Entry> entries;
            for (const auto& [key, item] : member)
                entries.push_back({yaml::Node::scalar(key, yaml::ScalarStyle::SingleQuoted), *write<typename T::mapped_type>(item)});
            return yaml::Node::mapping(std::move(entries));
        } else if constexpr (HasEnumNames<T>) {
            return yaml::plain(std::string(EnumNames<T>::names[static_cast<std::size_t>(member)]));
        } else if constexpr (HasRecordFields<T>) {
            return yaml::write_fields(member, RecordFields<T>::template table<yaml::Cursor>());
        } else if constexpr (yaml_fields_detail::is_optional<T>::value) {
            if (!member)
                return std::nullopt;
            return write<typename T::value_type>(*member);
        } else if constexpr (yaml_fields_detail::is_vector<T>::value) {
            std::vector<yaml::Node> items;
            items.reserve(member.size());
            for (const auto& item : member)
                items.push_back(*write<typename T::value_type>(item));
            return yaml::Node::sequence(std::move(items));
        } else {
            static_assert(sizeof(T) == 0, "a member of this type needs a row with its own writer");
        }
    }
};

namespace yaml {

// Reads the mapping at `at` into `record` by the rows of `table` (a constexpr array of
// Field<Record, Cursor>), in text order: a declared key met again is refused before its value
// is read, a key no row names is passed over (or given to `other_key`). Then the first Required row not met fails ("missing
// field `x`" at the mapping). Gives the rows met, for records that check more after.
template <class Record, std::size_t N>
Result<SeenFields<N>> read_fields(const Cursor& at, std::string_view expected, const ostrel::Field<Record, Cursor> (&table)[N],
                                  Record& record, OtherKey<Record> other_key)
{
    SeenFields<N> met{field_names(table), {}};
    auto map = OSTREL_TRY(at.read_map(expected, met.names));
    while (auto field = OSTREL_TRY(map.next())) {
        if (field->index == kUnknownField && other_key)
            OSTREL_TRY_VOID(other_key(map, *field, record));
        else if (field->index == kUnknownField)
            OSTREL_TRY_VOID(field->value.skip());
        else
            OSTREL_TRY_VOID(table[field->index].read(field->value, record));
    }
    for (std::size_t row_idx = 0; row_idx < N; ++row_idx) {
        if (table[row_idx].presence == Presence::Required)
            OSTREL_TRY_VOID(map.require(row_idx));
        met.seen[row_idx] = map.seen(row_idx);
    }
    return met;
}

// A record read wholly by its table, starting from `start_of<Record>()`.
template <class Record, std::size_t N>
Result<Record> read_record(const Cursor& at, std::string_view expected, const ostrel::Field<Record, Cursor> (&table)[N],
                           OtherKey<Record> other_key = nullptr)
{
    Record record = start_of<Record>();
    OSTREL_TRY_VOID(read_fields(at, expected, table, record, other_key));
    return record;
}

// The mapping of `record`'s fields in table order, keys plain; rows without a writer, and fields
// whose writer gives none, are left out.
template <class Record, std::size_t N>
Node write_fields(const Record& record, const ostrel::Field<Record, Cursor> (&table)[N])
{
    std::vector<Entry> entries;
    for (const auto& row : table)
        if (row.write)
            if (auto written = row.write(record))
                entries.push_back({plain(std::string(row.name)), std::move(*written)});
    return Node::mapping(std::move(entries));
}

} // namespace yaml

} // namespace ostrel
