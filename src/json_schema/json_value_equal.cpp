/*
 * Compares two JSON values recursively, settling numbers by value first and everything else by
 * type and then by content.
 */
#include "json_schema/json_value_equal.hpp"

namespace ostrel::json_schema {

bool json_value_equal(const nlohmann::json& left, const nlohmann::json& right)
{
    if (left.is_number() && right.is_number()) {
        // One float is enough to compare both sides as doubles.
        if (left.is_number_float() || right.is_number_float())
            return left.get<double>() == right.get<double>();
        // Signs are settled before the unsigned comparison, because -1 read as std::uint64_t would
        // equal 18446744073709551615. A non-negative integer may be stored signed on one side and
        // unsigned on the other and still match.
        auto negative = [](const nlohmann::json& v) { return v.is_number_integer() && !v.is_number_unsigned() && v.get<std::int64_t>() < 0; };
        if (negative(left) || negative(right))
            return negative(left) && negative(right) && left.get<std::int64_t>() == right.get<std::int64_t>();
        return left.get<std::uint64_t>() == right.get<std::uint64_t>();
    }
    if (left.type() != right.type())
        return false;
    if (left.is_array()) {
        if (left.size() != right.size())
            return false;
        for (std::size_t i = 0; i < left.size(); ++i)
            if (!json_value_equal(left[i], right[i]))
                return false;
        return true;
    }
    if (left.is_object()) {
        if (left.size() != right.size())
            return false;
        // With equal sizes, finding every left member on the right leaves no room for an extra one
        // there.
        for (const auto& [key, member] : left.items()) {
            auto other = right.find(key);
            if (other == right.end() || !json_value_equal(member, *other))
                return false;
        }
        return true;
    }
    return left == right;
}

} // namespace ostrel::json_schema
