/*
 * Turns JSON values into the text JavaScript gives them and answers three truth tests that differ
 * on zero, NaN and empty containers. append_js_text recurses through arrays and hands doubles to
 * js_number_text, which lays out the digits itself. is_empty_value and is_truthy settle their own
 * special cases around is_js_falsy. The tests take a null pointer as a missing value.
 */
#include "handlebars/template_value_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace ostrel::handlebars {

std::string js_number_text(double number)
{
    if (std::isnan(number))
        return "NaN";
    if (std::isinf(number))
        return number < 0 ? "-Infinity" : "Infinity";
    // Negative zero compares equal to 0 as well, so it is written without a sign.
    if (number == 0)
        return "0";
    // The shortest digits that read back as the same double, then JavaScript's layout of them.
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
    std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
    bool negative = scientific.front() == '-';
    if (negative)
        scientific.remove_prefix(1);
    auto e_at = scientific.find('e');
    std::string digits;
    for (char c : scientific.substr(0, e_at))
        if (c != '.')
            digits += c;
    // to_chars leaves the buffer unterminated, so the exponent is copied into a string for atoi,
    // which reads "+03" and "-07" alike.
    int exponent = std::atoi(std::string(scientific.substr(e_at + 1)).c_str());
    int k = static_cast<int>(digits.size());
    // The decimal point falls after n digits: 1500 arrives as 1.5e+03, so digits is "15", k is 2,
    // n is 4 and the first branch appends two zeros.
    int n = exponent + 1;
    std::string out = negative ? "-" : "";
    if (k <= n && n <= 21) {
        out += digits;
        out.append(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out += digits.substr(0, static_cast<std::size_t>(n));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        // 0.00015 has n = -3, so three zeros go in before the digits 15.
        out += "0.";
        out.append(static_cast<std::size_t>(-n), '0');
        out += digits;
    } else {
        // Reached when n is above 21 or at most -6: 1e21 has n = 22 and gives "1e+21", 1e-7 has n
        // = -6 and gives "1e-7".
        out += digits.substr(0, 1);
        if (k > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += n - 1 >= 0 ? '+' : '-';
        out += std::to_string(std::abs(n - 1));
    }
    return out;
}

void append_js_text(const Value& value, std::string& out)
{
    switch (value.type()) {
    case Value::value_t::null:
    case Value::value_t::discarded: return;
    case Value::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return;
    case Value::value_t::number_integer: out += std::to_string(value.get<std::int64_t>()); return;
    case Value::value_t::number_unsigned: out += std::to_string(value.get<std::uint64_t>()); return;
    case Value::value_t::number_float: out += js_number_text(value.get<double>()); return;
    case Value::value_t::string: out += value.get_ref<const std::string&>(); return;
    case Value::value_t::array: {
        bool first = true;
        for (const auto& item : value) {
            if (!first)
                out += ',';
            first = false;
            // A null item adds no text but keeps its comma: [1,null,[2,3]] gives "1,,2,3".
            append_js_text(item, out);
        }
        return;
    }
    case Value::value_t::object: out += "[object Object]"; return;
    case Value::value_t::binary: return;
    }
}

bool is_js_falsy(const Value* value)
{
    if (!value)
        return true;
    switch (value->type()) {
    case Value::value_t::null: return true;
    case Value::value_t::boolean: return !value->get<bool>();
    case Value::value_t::number_integer: return value->get<std::int64_t>() == 0;
    case Value::value_t::number_unsigned: return value->get<std::uint64_t>() == 0;
    case Value::value_t::number_float: {
        double number = value->get<double>();
        return number == 0 || std::isnan(number);
    }
    case Value::value_t::string: return value->get_ref<const std::string&>().empty();
    default: return false;
    }
}

bool is_empty_value(const Value* value)
{
    if (!value)
        return true;
    if (is_js_falsy(value)) {
        // Falsy but not the number 0 (`!value && value !== 0`); NaN counts as empty.
        bool is_zero = value->is_number() && !(value->is_number_float() && std::isnan(value->get<double>()));
        return !is_zero;
    }
    // An empty object gets this far and does not count as empty, though is_truthy calls it false.
    return value->is_array() && value->empty();
}

bool is_truthy(const Value* value, bool include_zero)
{
    if (!value)
        return false;
    // Must come before the is_js_falsy test, which takes empty arrays and objects for true.
    if (value->is_array() || value->is_object())
        return !value->empty();
    if (include_zero && value->is_number() && !(value->is_number_float() && std::isnan(value->get<double>())))
        return true;
    return !is_js_falsy(value);
}

} // namespace ostrel::handlebars
