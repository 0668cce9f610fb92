#pragma once

// The field table of a record: one row per field, holding its key, how its value is read into
// the record and, for a record that is also written, how it is written. The row is declared
// once per field; the record's reader (util/json/json_fields.hpp, util/yaml/yaml_fields.hpp)
// finds a key's row by its name and the writer walks the rows in table order, so no position is
// kept in step with a list of names by hand. The usage is described at the top of
// util/json/json_reader.hpp.
//
// `Value` is the language's value being read: nlohmann::json or nlohmann::ordered_json, or
// yaml::Cursor. FieldCodec<Value> (given by each language's header) says how a member of a plain
// type (text, boolean, integer, float, optional, list) is read and written there; a table that
// is written as a template over `Value` serves both languages with the same rows.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

#include "util/result.hpp"

namespace ostrel {

// How a language reads and writes a member of type T:
//   template <class T> static Result<T> read(const Value& value);
//   template <class T> static std::optional<Out> write(const T& member);  // none: left out
//   static Out null();                                                     // where nulls are written
// with `Out` the written value (a JSON value, a YAML node).
template <class Value>
struct FieldCodec;

// A record that is itself a member of another record (or an item of a member's list) is read and
// written by its own table when it names it here:
//
//   template <> struct RecordFields<PlacementSettings> {
//       static constexpr std::string_view expected = "struct PlacementSettings";
//       template <class Value> static constexpr const auto& table() { return kPlacementFields<Value>; }
//       static PlacementSettings start();   // optional: the record a read starts from
//   };
template <class Record>
struct RecordFields;

template <class Record>
concept HasRecordFields = requires { RecordFields<Record>::expected; };

// The record a read starts from, whose members keep their values for keys left out:
// `RecordFields<Record>::start()` where the record gives one, else a default-made record.
template <class Record>
Record start_of()
{
    if constexpr (requires { RecordFields<Record>::start(); })
        return RecordFields<Record>::start();
    else
        return Record{};
}

// An enumeration written as one of its names, in the enumerators' order from 0:
//
//   template <> struct EnumNames<EmbeddingModelType> {
//       static constexpr std::string_view names[] = {"local", "open_a_i"};
//   };
template <class Enum>
struct EnumNames;

template <class Enum>
concept HasEnumNames = std::is_enum_v<Enum> && requires { EnumNames<Enum>::names; };

// A field that must be present: after all members are read, the first one missing in table
// order fails ("missing field `x`"), so a bad value is reported before a missing field.
// `InArray`: a key an object may leave out, while the array form of the record must hold its
// element (an optional value that is not defaulted).
enum class Presence : unsigned char { Optional, Required, InArray };

template <class Record, class Value>
struct Field {
    using Out = typename FieldCodec<Value>::Out;

    std::string_view name;
    // Reads the field's value into the record; a failure is the record's refusal.
    Result<void> (*read)(const Value& value, Record& record) = nullptr;
    // The field's written value, or none to leave the key out; a null `write` leaves the field
    // out of everything written (a field that is only read).
    std::optional<Out> (*write)(const Record& record) = nullptr;
    Presence presence = Presence::Optional;
};

namespace record_fields_detail {
template <auto Member>
struct MemberOf;
template <class Record, class T, T Record::*Member>
struct MemberOf<Member> {
    using record = Record;
    using type = T;
};
} // namespace record_fields_detail

// The row of a member read by the record's own function `Read` (Result<T>(const Value&)), for a
// value with rules of its own; the record is not written by this row.
template <class Value, auto Member, auto Read>
constexpr auto read_by(std::string_view name, Presence presence = Presence::Optional)
{
    using Record = typename record_fields_detail::MemberOf<Member>::record;
    return Field<Record, Value>{
        name,
        [](const Value& value, Record& record) -> Result<void> {
            auto read = Read(value);
            if (!read)
                return fail(std::move(read).error());
            record.*Member = std::move(*read);
            return ok();
        },
        nullptr,
        presence,
    };
}

// The same row for a field of a plain type that is only read (the record is never written in
// this language), so its type needs only a reader.
template <class Value, auto Member>
constexpr auto read_only_member(std::string_view name, Presence presence = Presence::Optional)
{
    using T = typename record_fields_detail::MemberOf<Member>::type;
    return read_by<Value, Member, &FieldCodec<Value>::template read<T>>(name, presence);
}

// The row of a member read and written as its plain type: `member<Value, &Usage::input_tokens>("input_tokens")`.
template <class Value, auto Member>
constexpr auto member(std::string_view name, Presence presence = Presence::Optional)
{
    using Record = typename record_fields_detail::MemberOf<Member>::record;
    using T = typename record_fields_detail::MemberOf<Member>::type;
    using Codec = FieldCodec<Value>;
    auto row = read_only_member<Value, Member>(name, presence);
    row.write = [](const Record& record) -> std::optional<typename Codec::Out> { return Codec::template write<T>(record.*Member); };
    return row;
}

// The row of an optional member written as null when it holds none (`member` leaves it out).
template <class Value, auto Member>
constexpr auto nullable_member(std::string_view name, Presence presence = Presence::Optional)
{
    using Record = typename record_fields_detail::MemberOf<Member>::record;
    using Codec = FieldCodec<Value>;
    auto row = member<Value, Member>(name, presence);
    row.write = [](const Record& record) -> std::optional<typename Codec::Out> {
        const auto& value = record.*Member;
        if (!value)
            return Codec::null();
        return Codec::write(*value);
    };
    return row;
}

// Which rows of a table a read met, for records that check more after the table-driven read.
template <std::size_t N>
struct SeenFields {
    std::array<std::string_view, N> names{};
    std::array<bool, N> seen{};

    bool has(std::string_view name) const
    {
        for (std::size_t row_idx = 0; row_idx < N; ++row_idx)
            if (names[row_idx] == name)
                return seen[row_idx];
        return false;
    }
};

template <class Record, class Value, std::size_t N>
constexpr std::array<std::string_view, N> field_names(const Field<Record, Value> (&table)[N])
{
    std::array<std::string_view, N> names{};
    for (std::size_t row_idx = 0; row_idx < N; ++row_idx)
        names[row_idx] = table[row_idx].name;
    return names;
}

} // namespace ostrel
