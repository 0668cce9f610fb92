#pragma once

// The reading layer of the tools' input records. The model's input is read from a copy whose
// keys are in ascending byte order, so members are visited in that order whatever order the model
// wrote them in; the first bad value ends the read (a bad value is named before a missing field,
// and of two bad values the one under the smaller key), and missing fields are settled after the
// last member in declaration order. Records are JSON objects only: any other value fails wanting
// "struct <Record>". The messages are util/decode_messages.hpp's.
//
//   constexpr Field<CharRange, Json> kRangeFields[] = {
//       read_only_member<Json, &CharRange::from>("from", Presence::Required),
//       read_only_member<Json, &CharRange::to>("to", Presence::Required),
//   };
//   return records::read_record(value, "struct CharRange", kRangeFields);

#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/json/json_fields.hpp"
#include "util/result.hpp"

namespace ostrel::chat_tools::records {

using Json = nlohmann::json; // a map: keys in ascending byte order, each once

// The input as the readers visit it.
inline Json sorted(const nlohmann::ordered_json& value) { return Json(value); }

// A record read by its field table (util/record_fields.hpp), from an object only: the tools'
// schemas offer only objects, so an array is refused like any other kind, wanting
// "struct <Record>".
template <class Record, std::size_t N>
Result<Record> read_record(const Json& value, std::string_view expected, const Field<Record, Json> (&table)[N])
{
    return json::read_record(value, expected, table, json::RecordForm::Object);
}

// A JSON array read element by element with `read`; the first bad element ends the read with
// its own message. Another value, null included, fails wanting "a sequence".
template <class Read>
auto read_list(const Json& value, Read&& read)
    -> Result<std::vector<typename std::invoke_result_t<Read&, const Json&>::value_type>>
{
    using Element = typename std::invoke_result_t<Read&, const Json&>::value_type;
    if (!value.is_array())
        return fail(json::mismatch(value, decode::kSequence));
    std::vector<Element> elements;
    elements.reserve(value.size());
    for (const auto& element : value) {
        auto read_element = std::invoke(read, element);
        if (!read_element)
            return fail(std::move(read_element).error());
        elements.push_back(std::move(*read_element));
    }
    return elements;
}

// `read_list` with the element reader `Read`, for a row that reads a list of records.
template <auto Read>
auto list_of(const Json& value)
{
    return read_list(value, Read);
}

// A string, or nothing for null.
Result<std::optional<std::string>> read_optional_string(const Json& value);

// A whole number from 0 to 2^64 - 1 written without fraction or exponent; a negative one fails
// with the invalid-value message, anything else (4.0 included) with the invalid-type message,
// both wanting "u64".
Result<std::uint64_t> read_unsigned(const Json& value);

} // namespace ostrel::chat_tools::records
