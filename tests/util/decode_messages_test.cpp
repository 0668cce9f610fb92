/*
 * Pins the exact wording of decode errors and the shortest text of floating-point numbers,
 * comparing whole strings so that a change of a quote, comma or digit shows.
 */
#include <limits>

#include <gtest/gtest.h>

#include "util/decode_messages.hpp"

namespace ostrel::decode {
namespace {

TEST(DecodeMessages, ShortestFloats)
{
    struct Case {
        double value;
        const char* text;
    };
    // The rows sit on both sides of the switch to exponents: 1e-5 and 1e15 are written out, 1e-6
    // and 1e16 are not. Whole numbers written out keep ".0". Comparing text also tells -0.0 from
    // 0.0 and lets NaN be checked, which equals nothing as a number.
    const Case cases[] = {
        {1.0, "1.0"},         {1.5, "1.5"},           {-0.0, "-0.0"},        {0.0, "0.0"},
        {0.1, "0.1"},         {0.001234, "0.001234"}, {1e-5, "0.00001"}, {1e-6, "1e-6"},        {1.25e-7, "1.25e-7"},
        {1e16, "1e16"},       {1234e13, "1.234e16"},  {123456789012345.0, "123456789012345.0"},
        {1e15, "1000000000000000.0"},                 {1e30, "1e30"},        {-2.5e300, "-2.5e300"},
        {std::numeric_limits<double>::infinity(), "inf"}, {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format_shortest(c.value), c.text) << c.text;
    // A float must be shortened as a float: widened to double, 0.1f would need
    // 0.10000000149011612.
    EXPECT_EQ(format_shortest(0.1f), "0.1");
    EXPECT_EQ(format_shortest(1.0f), "1.0");
    EXPECT_EQ(format_shortest(16777216.0f), "16777216.0");
    // 1e300 lies far past the largest float, about 3.4e38, so it becomes infinity with its sign
    // kept.
    EXPECT_EQ(narrow_to_float(1e300), std::numeric_limits<float>::infinity());
    EXPECT_EQ(narrow_to_float(-1e300), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(narrow_to_float(0.5), 0.5f);
}

TEST(DecodeMessages, Texts)
{
    // The number of names picks the wording: two are joined by "or", three follow "one of", and
    // one stands alone.
    constexpr std::string_view kTwo[] = {"draft", "active"};
    constexpr std::string_view kThree[] = {"replace", "insert", "delete"};
    constexpr std::string_view kOne[] = {"only"};
    EXPECT_EQ(unknown_variant("Draft", kTwo), "unknown variant `Draft`, expected `draft` or `active`");
    EXPECT_EQ(unknown_variant("x", kThree), "unknown variant `x`, expected one of `replace`, `insert`, `delete`");
    EXPECT_EQ(unknown_variant("x", kOne), "unknown variant `x`, expected `only`");
    EXPECT_EQ(unknown_field("x", {}), "unknown field `x`, there are no fields");
    EXPECT_EQ(missing_field("path"), "missing field `path`");
    EXPECT_EQ(duplicate_field("tags"), "duplicate field `tags`");
    EXPECT_EQ(invalid_type(describe_string("a\tb\x01"), kBoolean), "invalid type: string \"a\\tb\\u{1}\", expected a boolean");
    EXPECT_EQ(invalid_length(2, "struct X with 3 elements"), "invalid length 2, expected struct X with 3 elements");
}

} // namespace
} // namespace ostrel::decode
