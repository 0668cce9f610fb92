/*
 * Turns JSON values into typed C++ values or refusal messages. Each typed reader checks the
 * value's kind first, and a wrong kind goes through mismatch and describe, so the message tells
 * what was found. ObjectReader walks a record: open admits objects and arrays, next hands out
 * members and marks declared fields in m_seen, and require consults those marks, so it belongs
 * after next has run to its end. find looks straight into the value and depends on no earlier
 * call.
 */
#include "util/json/json_reader.hpp"

#include <limits>

#include "util/str_cat.hpp"

namespace ostrel::json {

template <class Json>
std::string describe(const Json& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return decode::describe_bool(value.template get<bool>());
    case nlohmann::json::value_t::number_integer: return decode::describe_integer(value.template get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned: return decode::describe_unsigned(value.template get<std::uint64_t>());
    case nlohmann::json::value_t::number_float: return decode::describe_float(value.template get<double>());
    case nlohmann::json::value_t::string: return decode::describe_string(value.template get_ref<const std::string&>());
    case nlohmann::json::value_t::array: return std::string(decode::kDescribeSequence);
    case nlohmann::json::value_t::object: return std::string(decode::kDescribeMap);
    // Such a value comes from a parse with ByteArrays::AsBinary, where an array like [1, 2] is no
    // longer held as an array.
    case nlohmann::json::value_t::binary: return "byte array";
    case nlohmann::json::value_t::discarded: break;
    }
    return "unit value";
}

template <class Json>
std::string mismatch(const Json& value, std::string_view expected)
{
    return decode::invalid_type(describe(value), expected);
}

template <class Json>
Result<std::string> read_string(const Json& value)
{
    if (!value.is_string())
        return fail(mismatch(value, decode::kString));
    return value.template get<std::string>();
}

template <class Json>
Result<bool> read_bool(const Json& value)
{
    if (!value.is_boolean())
        return fail(mismatch(value, decode::kBoolean));
    return value.template get<bool>();
}

namespace {

// An integer read into `Int`; a value held as number_integer may be non-negative when it was
// built in code rather than parsed.
template <class Int, class Json>
Result<Int> read_integer(const Json& value, std::string_view type_word)
{
    // True for both the signed and the unsigned form, but not for a float, so 5.0 is refused as a
    // wrong type even though it is whole.
    if (!value.is_number_integer())
        return fail(mismatch(value, type_word));
    auto out_of_range = [&] { return fail(decode::invalid_value(describe(value), type_word)); };
    // The unsigned form is settled first and compared as 64 unsigned bits: 18446744073709551615
    // read as std::int64_t would turn into -1 and pass the range check of a signed type.
    if (value.is_number_unsigned()) {
        const auto number = value.template get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<Int>::max()))
            return out_of_range();
        return static_cast<Int>(number);
    }
    const auto number = value.template get<std::int64_t>();
    if constexpr (std::is_unsigned_v<Int>) {
        // The sign is tested before the cast, since -1 cast to std::uint64_t is
        // 18446744073709551615, which is not above the maximum of u64 and would be accepted.
        if (number < 0 || static_cast<std::uint64_t>(number) > std::numeric_limits<Int>::max())
            return out_of_range();
    } else {
        if (number < std::numeric_limits<Int>::min() || number > std::numeric_limits<Int>::max())
            return out_of_range();
    }
    return static_cast<Int>(number);
}

template <class Json>
Result<double> read_number(const Json& value, std::string_view type_word)
{
    // Integers pass as well and are converted, so one beyond 2^53 may be rounded: 9007199254740993
    // becomes 9007199254740992.
    if (!value.is_number())
        return fail(mismatch(value, type_word));
    return value.template get<double>();
}

} // namespace

template <class Json> Result<std::uint32_t> read_u32(const Json& value) { return read_integer<std::uint32_t>(value, "u32"); }
template <class Json> Result<std::uint64_t> read_u64(const Json& value) { return read_integer<std::uint64_t>(value, "u64"); }
template <class Json> Result<std::int32_t> read_i32(const Json& value) { return read_integer<std::int32_t>(value, "i32"); }
template <class Json> Result<std::int64_t> read_i64(const Json& value) { return read_integer<std::int64_t>(value, "i64"); }
template <class Json> Result<double> read_f64(const Json& value) { return read_number(value, "f64"); }

template <class Json>
Result<float> read_f32(const Json& value)
{
    // Read as a double first, but with "f32" as the type word, so that a refusal names the type
    // that was asked for.
    auto number = OSTREL_TRY(read_number(value, "f32"));
    return decode::narrow_to_float(number);
}

template <class Json>
Result<std::size_t> read_variant(const Json& value, std::span<const std::string_view> names)
{
    if (!value.is_string())
        return fail(mismatch(value, decode::kString));
    const auto& name = value.template get_ref<const std::string&>();
    // The comparison is exact, case included, and the index returned is the position in `names`,
    // so callers depend on the order of that list.
    for (std::size_t name_idx = 0; name_idx < names.size(); ++name_idx)
        if (names[name_idx] == name)
            return name_idx;
    return fail(decode::unknown_variant(name, names));
}

// `expected` is copied, while `value` and `fields` are only referred to. The iterator is taken for
// an array too, but next uses it for objects alone.
template <class Json>
ObjectReader<Json>::ObjectReader(const Json& value, std::string_view expected, std::span<const std::string_view> fields)
    : m_value(&value), m_expected(expected), m_fields(fields), m_seen(fields.size(), false), m_position(value.cbegin())
{
}

template <class Json>
Result<ObjectReader<Json>> ObjectReader<Json>::open(const Json& value, std::string_view expected,
                                                    std::span<const std::string_view> fields)
{
    if (!value.is_object() && !value.is_array())
        return fail(mismatch(value, expected));
    return ObjectReader(value, expected, fields);
}

template <class Json>
Result<std::optional<typename ObjectReader<Json>::Member>> ObjectReader<Json>::next()
{
    if (m_value->is_array()) {
        // Bounded by both lengths: with 3 fields and 2 elements, two members are handed out and
        // the third field stays unseen, which require then reports.
        if (m_element < m_fields.size() && m_element < m_value->size()) {
            const std::size_t index = m_element++;
            m_seen[index] = true;
            return std::optional(Member{m_fields[index], index, (*m_value)[index]});
        }
        // Surplus elements are reported only after the declared ones, so a caller meets a bad
        // value in those first. Moving m_element past the field count makes the fault appear once:
        // with 2 fields and 3 elements, the third call fails and the fourth returns none.
        if (m_value->size() > m_fields.size() && m_element == m_fields.size()) {
            ++m_element;
            return fail(decode::invalid_length(m_value->size(), "fewer elements in array"));
        }
        return std::nullopt;
    }
    if (m_position == m_value->cend())
        return std::nullopt;
    // The position advances before the duplicate check, so a call after that failure goes on with
    // the next member. The key viewed below lives in the object, not in this iterator.
    const auto current = m_position++;
    std::string_view key = current.key();
    std::size_t index = kUnknownMember;
    for (std::size_t field_idx = 0; field_idx < m_fields.size(); ++field_idx) {
        if (m_fields[field_idx] == key) {
            index = field_idx;
            break;
        }
    }
    if (index != kUnknownMember) {
        // A declared key can repeat only where the object kept its duplicates
        // (DuplicateKeys::Keep). Unknown keys skip this check and may repeat freely.
        if (m_seen[index])
            return fail(decode::duplicate_field(key));
        m_seen[index] = true;
    }
    return std::optional(Member{key, index, current.value()});
}

template <class Json>
bool ObjectReader<Json>::seen(std::size_t field_index) const
{
    // The bound makes kUnknownMember, or an index past the fields, answer false.
    return field_index < m_seen.size() && m_seen[field_index];
}

template <class Json>
Result<void> ObjectReader<Json>::require(std::size_t field_index) const
{
    if (seen(field_index))
        return ok();
    // An unseen field in the array form means the array was too short, so the message gives
    // lengths: 2 elements for 3 fields reads "invalid length 2, expected ... with 3 elements".
    if (m_value->is_array())
        return fail(decode::invalid_length(m_value->size(), str_cat(m_expected, " with ", m_fields.size(), " elements")));
    // `field_index` must be below the number of declared fields, as it is used here without a
    // bound.
    return fail(decode::missing_field(m_fields[field_index]));
}

template <class Json>
const Json* ObjectReader<Json>::find(std::size_t field_index) const
{
    if (field_index >= m_fields.size())
        return nullptr;
    if (m_value->is_array())
        return field_index < m_value->size() ? &(*m_value)[field_index] : nullptr;
    // Where a key was kept twice, the first one is found. A member holding JSON null is returned
    // as present, and read_optional is what treats it as none.
    auto found = m_value->find(m_fields[field_index]);
    return found == m_value->end() ? nullptr : &*found;
}

// The template bodies are visible only here, so a new reader needs a row in this list, or callers
// elsewhere fail to link.
#define OSTREL_JSON_READERS(Json)                                                                  \
    template std::string describe<Json>(const Json&);                                              \
    template std::string mismatch<Json>(const Json&, std::string_view);                            \
    template Result<std::string> read_string<Json>(const Json&);                                   \
    template Result<bool> read_bool<Json>(const Json&);                                            \
    template Result<std::uint32_t> read_u32<Json>(const Json&);                                    \
    template Result<std::uint64_t> read_u64<Json>(const Json&);                                    \
    template Result<std::int32_t> read_i32<Json>(const Json&);                                     \
    template Result<std::int64_t> read_i64<Json>(const Json&);                                     \
    template Result<float> read_f32<Json>(const Json&);                                            \
    template Result<double> read_f64<Json>(const Json&);                                           \
    template Result<std::size_t> read_variant<Json>(const Json&, std::span<const std::string_view>); \
    template class ObjectReader<Json>;

OSTREL_JSON_READERS(nlohmann::json)
OSTREL_JSON_READERS(nlohmann::ordered_json)

#undef OSTREL_JSON_READERS

} // namespace ostrel::json
