/*
 * Builds the texts of decoding errors: what was found, what was expected, and which field or
 * variant is at fault. The describe functions turn a value into a phrase, which the invalid_type
 * and invalid_value functions put into a sentence. Strings pass through quote and floating-point
 * numbers through layout_shortest, so control characters and number formats come out the same in
 * each message. The functions share no state.
 */
#include "util/decode_messages.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

#include "util/str_cat.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"

namespace ostrel::decode {

namespace {

// Lays out a shortest round-trip digit string the way the JSON and YAML readers describe numbers:
// fixed notation for magnitudes from 1e-5 up to 1e16, scientific beyond, always with a decimal
// point or an exponent so that the text cannot be mistaken for an integer.
template <class Float>
std::string layout_shortest(Float value)
{
    // NaN and the infinities are answered first because their text has no exponent for the parsing
    // below to find.
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";

    char buffer[64];
    // Without a precision, to_chars writes the fewest digits that read back as the same value.
    // Even the longest double fits the buffer with room to spare.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));

    std::string out;
    // The sign is set aside so that the rest handles magnitudes only; negative zero still comes
    // out as "-0.0".
    if (!scientific.empty() && scientific.front() == '-') {
        out.push_back('-');
        scientific.remove_prefix(1);
    }
    const std::size_t e_pos = scientific.find('e');
    std::string digits;
    // Dropping the point leaves the bare digits: 12.5 is written as 1.25e+01 and gives "125" with
    // exponent 1.
    for (char c : scientific.substr(0, e_pos))
        if (c != '.')
            digits.push_back(c);
    int exponent = 0;
    // The plus sign is skipped because from_chars does not accept one; a minus sign is left for it
    // to read.
    std::from_chars(scientific.data() + e_pos + 1 + (scientific[e_pos + 1] == '+' ? 1 : 0),
                    scientific.data() + scientific.size(), exponent);
    if (digits == "0")
        return out + "0.0";

    const int length = static_cast<int>(digits.size());
    // For 12.5 the point is 2 and k is 2 - 3 = -1, that is 125 * 10^-1.
    const int point = exponent + 1; // position of the decimal point after the first digit run
    const int k = point - length;   // value = digits * 10^k
    // A whole number: 1500 has digits "15", point 4 and k 2, so two zeros and ".0" follow. 1e16
    // has point 17 and falls through to "1e16".
    if (k >= 0 && point <= 16) {
        out += digits;
        out.append(static_cast<std::size_t>(k), '0');
        out += ".0";
    } else if (point > 0 && point <= 16) {
        out += digits.substr(0, static_cast<std::size_t>(point));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(point));
    } else if (point > -5 && point <= 0) {
        // 1e-5 has point -4, so four zeros go before the digit: "0.00001". 1e-6 has point -5 and
        // becomes "1e-6".
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else if (length == 1) {
        out += digits;
        out += 'e';
        out += std::to_string(point - 1);
    } else {
        // Several digits need a point after the first: 1.5e-7 has digits "15" and point -6, and
        // the exponent is written as -6 - 1 = -7.
        out += digits.substr(0, 1);
        out += '.';
        out += digits.substr(1);
        out += 'e';
        out += std::to_string(point - 1);
    }
    return out;
}

} // namespace

std::string quote(std::string_view text)
{
    std::string out = "\"";
    std::size_t pos = 0;
    while (pos < text.size()) {
        const utf8::DecodedChar decoded = utf8::decode_at(text, pos);
        if (!decoded.valid) {
            // Malformed bytes are replaced, so the message is valid UTF-8 whatever the input was.
            out.append(utf8::kReplacement);
            pos += decoded.length;
            continue;
        }
        const char32_t c = decoded.code_point;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        default:
            if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
                char escaped[16];
                std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(c));
                out += escaped;
            } else {
                out.append(text.substr(pos, decoded.length));
            }
        }
        pos += decoded.length;
    }
    out += '"';
    return out;
}

std::string format_shortest(double value) { return layout_shortest(value); }

// Values beyond the float range become infinities explicitly, because casting them is undefined
// behaviour in C++. NaN fails both comparisons and passes through the cast.
float narrow_to_float(double value)
{
    constexpr double kMax = std::numeric_limits<float>::max();
    if (value > kMax)
        return std::numeric_limits<float>::infinity();
    if (value < -kMax)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}
// Kept apart from the double overload because the shortest digits depend on the type: 0.1f gives
// "0.1", but widened to double it would give "0.10000000149011612".
std::string format_shortest(float value) { return layout_shortest(value); }

// A long text is cut at or before the limit, on a character boundary, so that quote does not meet
// half a character. The byte count given is that of the whole text.
std::string describe_string(std::string_view text)
{
    // A value of megabytes is quoted by its beginning only.
    if (text.size() > kQuotedPrefixBytes)
        return str_cat("string ", quote(text.substr(0, utf8::floor_char_boundary(text, kQuotedPrefixBytes))),
                       "\u2026 (", text.size(), " bytes)");
    return str_cat("string ", quote(text));
}
std::string describe_bool(bool value) { return str_cat("boolean `", value, "`"); }
std::string describe_integer(std::string_view digits) { return str_cat("integer `", digits, "`"); }
std::string describe_integer(std::int64_t value) { return str_cat("integer `", value, "`"); }
std::string describe_unsigned(std::uint64_t value) { return str_cat("integer `", value, "`"); }
std::string describe_float(double value) { return str_cat("floating point `", format_shortest(value), "`"); }

std::string invalid_type(std::string_view found, std::string_view expected)
{
    return str_cat("invalid type: ", found, ", expected ", expected);
}

std::string invalid_value(std::string_view found, std::string_view expected)
{
    return str_cat("invalid value: ", found, ", expected ", expected);
}

std::string invalid_length(std::size_t length, std::string_view expected)
{
    return str_cat("invalid length ", length, ", expected ", expected);
}

std::string missing_field(std::string_view name) { return str_cat("missing field `", name, "`"); }
std::string duplicate_field(std::string_view name) { return str_cat("duplicate field `", name, "`"); }

// One name stands alone, two are joined with "or", and three or more become a comma-separated list
// after "one of". An empty span would give only that opening, so the callers below handle it
// themselves.
std::string one_of(std::span<const std::string_view> names)
{
    if (names.size() == 1)
        return str_cat("`", names[0], "`");
    if (names.size() == 2)
        return str_cat("`", names[0], "` or `", names[1], "`");
    std::string out = "one of ";
    for (std::size_t name_idx = 0; name_idx < names.size(); ++name_idx) {
        if (name_idx > 0)
            out += ", ";
        out += str_cat("`", names[name_idx], "`");
    }
    return out;
}

std::string unknown_field(std::string_view name, std::span<const std::string_view> expected)
{
    if (expected.empty())
        return str_cat("unknown field `", name, "`, there are no fields");
    return str_cat("unknown field `", name, "`, expected ", one_of(expected));
}

std::string unknown_variant(std::string_view name, std::span<const std::string_view> expected)
{
    if (expected.empty())
        return str_cat("unknown variant `", name, "`, there are no variants");
    return str_cat("unknown variant `", name, "`, expected ", one_of(expected));
}

} // namespace ostrel::decode
