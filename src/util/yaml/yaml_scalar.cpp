/*
 * Decides what a YAML scalar means from its text, style and tag, and words values for error
 * messages. resolve() picks the rule: a plain scalar without a tag, or with a local one, goes to
 * resolve_plain, which tries null, boolean, integer and float in turn and falls back to string,
 * while a tag for one of those four types demands that type and fails on other text. The parsers
 * return nothing for text that is not theirs, so a miss becomes an error only under such a tag.
 * Integers are kept as a sign and a 128-bit magnitude, which ScalarValue narrows on request.
 */
#include "util/yaml/yaml_scalar.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "util/decode_messages.hpp"

namespace ostrel::yaml {

namespace {

using u128 = unsigned __int128;

constexpr u128 kU128Max = ~static_cast<u128>(0);
// 2^127 is one more than the largest positive signed 128-bit integer, so the lowest negative one
// is still accepted.
constexpr u128 kI128MinMagnitude = static_cast<u128>(1) << 127;

bool starts_with_sign(std::string_view text) { return !text.empty() && (text[0] == '+' || text[0] == '-'); }

// A leading zero followed by digits only is text in the core schema ("0123", "-007").
bool digits_but_not_number(std::string_view text)
{
    if (starts_with_sign(text))
        text.remove_prefix(1);
    // A single "0" is a number, "00" is not. Texts such as "0.5" or "0x10" hold something other
    // than digits after the zero and are left to the number parsers.
    if (text.size() <= 1 || text[0] != '0')
        return false;
    for (char c : text.substr(1))
        if (c < '0' || c > '9')
            return false;
    return true;
}

// 99 lies above each radix used here, so a character that is no digit fails the same test as a
// digit too high for the radix.
int digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return 99;
}

// Digits only (no sign), at least one, each below `radix`, the value at most `limit`.
std::optional<u128> parse_magnitude(std::string_view digits, unsigned radix, u128 limit)
{
    if (digits.empty())
        return std::nullopt;
    u128 value = 0;
    for (char c : digits) {
        const int digit = digit_value(c);
        if (digit >= static_cast<int>(radix))
            return std::nullopt;
        // Tests before multiplying, because unsigned arithmetic would wrap silently. With a limit
        // of 255 and radix 10, after 25 the digit 5 passes, since 250 / 10 is 25, while 6 fails,
        // since 249 / 10 is 24.
        if (value > (limit - static_cast<u128>(digit)) / radix)
            return std::nullopt;
        value = value * radix + static_cast<u128>(digit);
    }
    return value;
}

struct RadixPrefix {
    std::string_view prefix;
    unsigned radix;
};
// The prefixes are matched in lower case only, so "0X1F" is no integer; the digits after a prefix
// may have either case.
constexpr RadixPrefix kRadixPrefixes[] = {{"0x", 16}, {"0o", 8}, {"0b", 2}};

// Takes an optional plus, then a prefixed or decimal number. A text with a minus gives nothing
// here and is left to parse_negative_int.
std::optional<u128> parse_unsigned_int(std::string_view text)
{
    std::string_view unpositive = text;
    if (!unpositive.empty() && unpositive[0] == '+')
        unpositive.remove_prefix(1);
    for (const RadixPrefix& radix : kRadixPrefixes) {
        if (unpositive.starts_with(radix.prefix)) {
            std::string_view rest = unpositive.substr(radix.prefix.size());
            // A sign belongs before the prefix: "+0x5" is 5, "0x+5" is no integer.
            if (starts_with_sign(rest))
                return std::nullopt;
            if (auto value = parse_magnitude(rest, radix.radix, kU128Max))
                return value;
        }
    }
    // After one plus is gone, a remaining sign means "-5" or "+-5". The leading-zero test gets the
    // whole text because it drops a sign itself, so "+012" is refused like "012".
    if (starts_with_sign(unpositive) || digits_but_not_number(text))
        return std::nullopt;
    return parse_magnitude(unpositive, 10, kU128Max);
}

// The magnitude of a negative integer.
std::optional<u128> parse_negative_int(std::string_view text)
{
    // "-0x1F" gives 31, and parse_int adds the sign. A second sign, as in "--5" or "-0x-5", needs
    // no test of its own, because parse_magnitude refuses it as a digit.
    for (const RadixPrefix& radix : kRadixPrefixes) {
        if (text.size() > 1 && text[0] == '-' && text.substr(1).starts_with(radix.prefix)) {
            if (auto value = parse_magnitude(text.substr(1 + radix.prefix.size()), radix.radix, kI128MinMagnitude))
                return value;
        }
    }
    if (digits_but_not_number(text) || text.empty() || text[0] != '-')
        return std::nullopt;
    return parse_magnitude(text.substr(1), 10, kI128MinMagnitude);
}

// The decimal grammar of a float: an optional sign, digits with an optional point (at least one
// digit on either side), and an optional exponent with at least one digit.
bool is_decimal_float(std::string_view text)
{
    std::size_t pos = 0;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        ++pos;
    // Digits before and after the point share one count, so "1." and ".5" pass while "." fails.
    std::size_t digits = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        ++pos;
        ++digits;
    }
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            ++pos;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
            ++pos;
        std::size_t exponent_digits = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            ++pos;
            ++exponent_digits;
        }
        // An exponent mark without digits makes the whole text no float, as in "1e" or "1e+".
        if (exponent_digits == 0)
            return false;
    }
    // Characters left over, as in "1.5x", make it no float.
    return pos == text.size();
}

// Whether an out-of-range decimal overflowed (true) or underflowed (false): the position of its
// first non-zero digit relative to the point, plus its exponent.
bool decimal_overflows(std::string_view text)
{
    // For "1e400" the first non-zero digit is at position 0 with one integer digit, so 1 - 0 + 400
    // is above zero: overflow. For "0.001e-400" it is at position 3, so 1 - 3 - 400 is below zero:
    // underflow. The text must already have passed is_decimal_float.
    long long first_digit_exponent = 0;
    bool found = false;
    long long integer_digits = 0;
    std::size_t pos = 0;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        ++pos;
    long long position = 0;
    for (; pos < text.size() && text[pos] != 'e' && text[pos] != 'E'; ++pos) {
        if (text[pos] == '.') {
            integer_digits = position;
            // The point itself takes no position, so digits are numbered straight through it.
            continue;
        }
        if (!found && text[pos] != '0') {
            found = true;
            first_digit_exponent = position;
        }
        ++position;
    }
    if (text.find('.') == std::string_view::npos)
        integer_digits = position;
    long long exponent = 0;
    if (pos < text.size()) {
        std::string_view digits = text.substr(pos + 1);
        bool negative = !digits.empty() && digits[0] == '-';
        if (!digits.empty() && (digits[0] == '-' || digits[0] == '+'))
            digits.remove_prefix(1);
        for (char c : digits) {
            exponent = exponent * 10 + (c - '0');
            // Stopping here keeps a long run of exponent digits from overflowing `exponent`; only
            // the sign of the final sum matters.
            if (exponent > 100000)
                break;
        }
        if (negative)
            exponent = -exponent;
    }
    return integer_digits - first_digit_exponent + exponent > 0;
}

// from_chars accepts no leading plus, so it is removed first. The sign test after that refuses
// "+-1", which would otherwise be read as -1.
std::optional<double> parse_float(std::string_view text)
{
    std::string_view unpositive = text;
    if (!unpositive.empty() && unpositive[0] == '+') {
        unpositive.remove_prefix(1);
        if (starts_with_sign(unpositive))
            return std::nullopt;
    }
    if (unpositive == ".inf" || unpositive == ".Inf" || unpositive == ".INF")
        return std::numeric_limits<double>::infinity();
    if (text == "-.inf" || text == "-.Inf" || text == "-.INF")
        return -std::numeric_limits<double>::infinity();
    // Compared with the whole text, so a signed ".nan" is no float, while "+.inf" is accepted
    // above.
    if (text == ".nan" || text == ".NaN" || text == ".NAN")
        return std::numeric_limits<double>::quiet_NaN();
    // The grammar is checked first because from_chars also accepts words such as "inf" and "nan",
    // which without the leading dot are ordinary text here.
    if (!is_decimal_float(unpositive))
        return std::nullopt;
    double value = 0.0;
    const auto result = std::from_chars(unpositive.data(), unpositive.data() + unpositive.size(), value);
    // from_chars reports this same error for values too large and too small, so decimal_overflows
    // has to tell them apart.
    if (result.ec == std::errc::result_out_of_range) {
        // Too large is no float at all (the text stays text); too small is zero.
        if (decimal_overflows(unpositive))
            return std::nullopt;
        // Keeps the sign, so "-1e-400" becomes -0.0.
        return unpositive[0] == '-' ? -0.0 : 0.0;
    }
    if (result.ec != std::errc() || result.ptr != unpositive.data() + unpositive.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<bool> parse_bool(std::string_view text)
{
    if (text == "true" || text == "True" || text == "TRUE")
        return true;
    if (text == "false" || text == "False" || text == "FALSE")
        return false;
    return std::nullopt;
}

std::optional<ScalarValue> parse_int(std::string_view text)
{
    ScalarValue value;
    value.type = ScalarType::Int;
    if (auto magnitude = parse_unsigned_int(text)) {
        value.magnitude = *magnitude;
        return value;
    }
    if (auto magnitude = parse_negative_int(text)) {
        // "-0" is stored without the sign, so zero has a single form and as_u64 accepts it.
        value.negative = *magnitude != 0;
        value.magnitude = *magnitude;
        return value;
    }
    return std::nullopt;
}

// Digits come out lowest first and are reversed at the end. Zero is handled before the loop, which
// would produce an empty string for it.
std::string u128_to_string(u128 value)
{
    if (value == 0)
        return "0";
    std::string digits;
    while (value > 0) {
        digits.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    }
    return std::string(digits.rbegin(), digits.rend());
}

} // namespace

// Values that are not integers give nothing, as do negative ones and those beyond 64 bits.
std::optional<std::uint64_t> ScalarValue::as_u64() const
{
    if (type != ScalarType::Int || negative || magnitude > std::numeric_limits<std::uint64_t>::max())
        return std::nullopt;
    return static_cast<std::uint64_t>(magnitude);
}

std::optional<std::int64_t> ScalarValue::as_i64() const
{
    if (type != ScalarType::Int)
        return std::nullopt;
    if (negative) {
        // 2^63 itself is allowed, so -9223372036854775808 fits. The negation below is done in 128
        // bits because that magnitude has no positive 64-bit form.
        if (magnitude > static_cast<u128>(1) << 63)
            return std::nullopt;
        return static_cast<std::int64_t>(-static_cast<__int128>(magnitude));
    }
    if (magnitude > static_cast<u128>(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

// Meant for Int and Float values, which read_real makes sure of before calling. A magnitude beyond
// 2^53 may be rounded.
double ScalarValue::as_double() const
{
    if (type == ScalarType::Float)
        return real;
    const double value = static_cast<double>(magnitude);
    return negative ? -value : value;
}

std::string ScalarValue::integer_text() const { return (negative ? "-" : "") + u128_to_string(magnitude); }

// The spellings are compared exactly, so "nULL" is text, while an empty text is null.
bool is_null_text(std::string_view text)
{
    return text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL";
}

ScalarValue resolve_plain(std::string_view text)
{
    ScalarValue value;
    if (is_null_text(text)) {
        value.type = ScalarType::Null;
        return value;
    }
    if (auto boolean = parse_bool(text)) {
        value.type = ScalarType::Bool;
        value.boolean = *boolean;
        return value;
    }
    // Integers go before floats because "42" also fits the float grammar. An integer too wide for
    // 128 bits gives nothing here and goes on to parse_float, so
    // 340282366920938463463374607431768211456, which is 2^128, becomes a Float.
    if (auto integer = parse_int(text))
        return *integer;
    // Without this test parse_float would read "0123" as 123, although parse_int has just refused
    // it.
    if (!digits_but_not_number(text)) {
        if (auto real = parse_float(text)) {
            value.type = ScalarType::Float;
            value.real = *real;
            return value;
        }
    }
    value.type = ScalarType::String;
    return value;
}

// Errors from here have no path or place; a caller that reports them must add both, as
// Cursor::read_bool does with error(). A list or mapping is no error: it gets a value left at its
// defaults.
Result<ScalarValue> resolve(const Node& node)
{
    ScalarValue value;
    if (!node.is_scalar())
        return value;
    const std::string& tag = node.tag();
    const std::string& text = node.text();
    // Quoting an untagged scalar turns off the search for a meaning, so "42" in quotes does not
    // become an integer.
    if (tag.empty())
        return node.style() == ScalarStyle::Plain ? resolve_plain(text) : value;
    // The four type tags look at the text alone and not at the style, so a quoted "true" under
    // this tag is a boolean.
    if (tag == kTagBool) {
        auto boolean = parse_bool(text);
        if (!boolean)
            return fail(decode::invalid_value(decode::describe_string(text), "a boolean"));
        value.type = ScalarType::Bool;
        value.boolean = *boolean;
        return value;
    }
    if (tag == kTagInt) {
        auto integer = parse_int(text);
        if (!integer)
            return fail(decode::invalid_value(decode::describe_string(text), "an integer"));
        return *integer;
    }
    if (tag == kTagFloat) {
        auto real = parse_float(text);
        if (!real)
            return fail(decode::invalid_value(decode::describe_string(text), "a float"));
        value.type = ScalarType::Float;
        value.real = *real;
        return value;
    }
    if (tag == kTagNull) {
        if (!is_null_text(text))
            return fail(decode::invalid_value(decode::describe_string(text), "null"));
        value.type = ScalarType::Null;
        return value;
    }
    // The empty tag was handled above, so tag[0] exists. A plain 42 under a local tag such as
    // !size is an integer, as it would be without the tag.
    if (tag[0] == '!' && node.style() == ScalarStyle::Plain)
        return resolve_plain(text);
    return value;
}

// Words a value for "invalid type" messages by its resolved meaning, so a plain 42 is described as
// an integer and an empty plain value as "unit value". It cannot fail: where the tag contradicts
// the text, the text is described as a string.
std::string describe(const Node& node)
{
    if (node.is_sequence())
        return std::string(decode::kDescribeSequence);
    if (node.is_mapping())
        return std::string(decode::kDescribeMap);
    auto value = resolve(node);
    if (!value)
        return decode::describe_string(node.text());
    switch (value->type) {
    case ScalarType::Null: return "unit value";
    case ScalarType::Bool: return decode::describe_bool(value->boolean);
    case ScalarType::Int: return decode::describe_integer(value->integer_text());
    case ScalarType::Float: return decode::describe_float(value->real);
    case ScalarType::String: break;
    }
    return decode::describe_string(node.text());
}

} // namespace ostrel::yaml
