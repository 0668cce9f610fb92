/*
 * Pins down the strict JSON parser and the typed readers on top of it, down to the wording and
 * position of each refusal listed. The parser tests cover number kinds, duplicate keys, syntax
 * faults, the nesting limit, counting array elements in raw text, and arrays of bytes. The reader
 * tests take trees already built and check how a found value is described, how scalars are
 * range-checked, and how a record is read member by member through ObjectReader. Most cases sit in
 * tables of input and expected message, so a changed wording shows up as a failed row.
 */
#include <gtest/gtest.h>

#include "util/json/json_parse.hpp"
#include "util/json/json_reader.hpp"

namespace ostrel::json {
namespace {

using nlohmann::json;

TEST(JsonParse, KeepsIntegersApartFromFloats)
{
    // The last number is 2^64, one more than an unsigned 64-bit integer holds, so it falls back to
    // a float. 5.0 and 5e0 are whole in value but stay floats because of how they are written.
    auto value = parse_strict(R"({"a": 5, "b": -5, "c": 5.0, "d": 5e0, "e": 18446744073709551616})");
    ASSERT_TRUE(value) << value.error().message();
    EXPECT_TRUE((*value)["a"].is_number_unsigned());
    EXPECT_TRUE((*value)["b"].is_number_integer());
    EXPECT_TRUE((*value)["c"].is_number_float());
    EXPECT_TRUE((*value)["d"].is_number_float());
    EXPECT_TRUE((*value)["e"].is_number_float());
}

TEST(JsonParse, DuplicateKeys)
{
    // Keys are compared within one object: the outer `a` does not clash with the inner ones.
    // Column 18 of the second line is the closing quote of the repeated key, as the fault is found
    // once the key has been read.
    auto refused = parse_strict("{\"a\": 1,\n \"b\": {\"a\": 2, \"a\": 3}}");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "duplicate field `a` at line 2 column 18");

    // The later value goes into the place of the first key, so `b` holds 3 and still stands before
    // `a`.
    auto last = parse_strict_ordered(R"({"b": 1, "a": 2, "b": 3})", DuplicateKeys::LastWins);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->dump(), R"({"b":3,"a":2})");
}

TEST(JsonParse, SyntaxErrors)
{
    struct Case {
        const char* text;
        const char* error;
    };
    // Columns count from 1 and point at the last character read. In `{"a": 1 "b"}` the unexpected
    // string spans columns 9 to 11 and is told at 11; in `[tru]` the literal breaks at the bracket
    // in column 5. Empty text has read nothing, hence column 0.
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"{\"a\": ", "EOF while parsing a value at line 1 column 6"},
        {"[1, 2] x", "trailing characters at line 1 column 8"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"{\"a\": 1 \"b\"}", "expected `,` or `}` at line 1 column 11"},
        {"{1: 2}", "key must be a string at line 1 column 2"},
        {"[tru]", "expected value at line 1 column 5"},
        {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
    };
    for (const Case& c : cases) {
        auto value = parse_strict(c.text);
        ASSERT_FALSE(value) << c.text;
        EXPECT_EQ(value.error().message(), c.error) << c.text;
    }
}

TEST(JsonParse, NestingLimit)
{
    // 128 open arrays are the most accepted; the 129th bracket is refused at its own column,
    // before any closing bracket is looked at.
    EXPECT_TRUE(parse_strict(std::string(128, '[') + std::string(128, ']')));
    auto deep = parse_strict(std::string(129, '[') + std::string(129, ']'));
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error().message(), "recursion limit exceeded at line 1 column 129");
    // Far beyond the limit: refused, without exhausting the stack.
    EXPECT_FALSE(parse_strict(std::string(1'000'000, '[')));
}

TEST(JsonParse, ArrayLengthsAreCountedWithoutATree)
{
    // `most` is itself allowed: three elements against 3 is not longer, four is. The scan works on
    // raw text, so a cut-off array whose fourth element has begun already counts as longer.
    const struct {
        const char* text;
        std::size_t most;
        bool longer;
    } cases[] = {
        {R"({"contents":[1,2,3]})", 3, false},
        {R"({"contents":[1,2,3,4]})", 3, true},
        {R"({"a":[[1,2],[3,4]],"b":"x,y,z,w"})", 2, false}, // commas in a string are no elements
        {R"([[1,2,3,4,5]])", 4, true},                      // nested arrays count alone
        {R"({"a":1,"b":2,"c":3,"d":4,"e":5})", 2, false},   // members are no elements
        {R"([{"a":1},{"b":2},"s",null,true])", 4, true},
        {R"({"contents":[1,2,3,4)", 3, true},               // counted as far as it goes
        {R"({"contents":[1,2 x])", 3, false},               // not JSON: the parse tells
    };
    for (const auto& test_case : cases)
        EXPECT_EQ(has_array_longer_than(test_case.text, test_case.most), test_case.longer) << test_case.text;
}

TEST(JsonParse, ArraysOfBytesCanBeReadAsBytes)
{
    using Json = nlohmann::ordered_json;
    const auto bytes = [](std::vector<std::uint8_t> values) { return Json::binary(std::move(values)); };
    struct Case {
        const char* text;
        Json as_bytes; // the tree with ByteArrays::AsBinary
    };
    // An array turns into bytes when it has elements and all are integers from 0 to 255. One
    // element outside that, such as 256, -2, 2.0 or "2", keeps the whole array as numbers and
    // other values, and an empty array stays an array. The choice is made per array, so `[2, 3]`
    // becomes bytes inside an outer array that does not.
    const Case cases[] = {
        {R"({"contents": [37, 0, 255, 10]})", Json{{"contents", bytes({37, 0, 255, 10})}}},
        {R"([1, [2, 3], 4])", Json::array({1, bytes({2, 3}), 4})},
        {R"({"a": [], "b": [7]})", Json{{"a", Json::array()}, {"b", bytes({7})}}},
        {R"([1, 2, 256])", Json::array({1, 2, 256})},
        {R"([1, -2, 3])", Json::array({1, -2, 3})},
        {R"([1, 2.0])", Json::array({1, 2.0})},
        {R"([1, "2"])", Json::array({1, "2"})},
        {R"([1, {"x": [5]}, 2])", Json::array({1, Json{{"x", bytes({5})}}, 2})},
        {R"(5)", Json(5)},
    };
    for (const Case& test_case : cases) {
        SCOPED_TRACE(test_case.text);
        auto as_bytes = parse_strict_ordered(test_case.text, DuplicateKeys::Refuse, ByteArrays::AsBinary);
        ASSERT_TRUE(as_bytes) << as_bytes.error().message();
        EXPECT_EQ(*as_bytes, test_case.as_bytes);
        // Read as numbers, the same text gives the plain tree.
        auto as_numbers = parse_strict_ordered(test_case.text);
        ASSERT_TRUE(as_numbers);
        EXPECT_EQ(*as_numbers, Json::parse(test_case.text));
    }
}

TEST(JsonReader, DescribesFoundValues)
{
    struct Case {
        json value;
        const char* description;
    };
    // A whole float keeps its `.0`, which tells it from the integer 3. Strings are quoted and
    // escaped so that a line break cannot split a message, and containers are named by kind
    // without their contents.
    const Case cases[] = {
        {json(nullptr), "null"},
        {json(true), "boolean `true`"},
        {json(-7), "integer `-7`"},
        {json(7u), "integer `7`"},
        {json(3.0), "floating point `3.0`"},
        {json(0.1), "floating point `0.1`"},
        {json(1e21), "floating point `1e21`"},
        {json("say \"hi\"\n\\"), "string \"say \\\"hi\\\"\\n\\\\\""},
        {json::array(), "sequence"},
        {json::object(), "map"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(c.value), c.description) << c.value.dump();
}

TEST(JsonReader, TypedReads)
{
    EXPECT_EQ(read_bool(json("x")).error().message(), "invalid type: string \"x\", expected a boolean");
    EXPECT_EQ(read_string(json(nullptr)).error().message(), "invalid type: null, expected a string");
    // An integer outside the target's range is an invalid value; a value of another kind, such as
    // 1.5 or a string, is an invalid type.
    EXPECT_EQ(read_u32(json(-1)).error().message(), "invalid value: integer `-1`, expected u32");
    EXPECT_EQ(read_u32(json(4294967296u)).error().message(), "invalid value: integer `4294967296`, expected u32");
    EXPECT_EQ(read_u32(json(1.5)).error().message(), "invalid type: floating point `1.5`, expected u32");
    EXPECT_EQ(read_u64(json("5")).error().message(), "invalid type: string \"5\", expected u64");
    EXPECT_EQ(*read_u32(json(4294967295u)), 4294967295u);
    EXPECT_EQ(*read_u32(json(7)), 7u); // an integer built in code is held as signed
    EXPECT_EQ(*read_i64(json(-9)), -9);
    // 3000000000 would fit u32 but exceeds the i32 maximum of 2147483647.
    EXPECT_EQ(read_i32(json(3000000000u)).error().message(), "invalid value: integer `3000000000`, expected i32");
    EXPECT_DOUBLE_EQ(*read_f64(json(3)), 3.0);
    constexpr std::string_view kThemes[] = {"light", "dark"};
    // The result is the position in the list, not the name, and the match is case-sensitive.
    EXPECT_EQ(*read_variant(json("dark"), kThemes), 1u);
    EXPECT_EQ(read_variant(json("Dark"), kThemes).error().message(), "unknown variant `Dark`, expected `light` or `dark`");
    const json absent = json::object();
    // A null pointer stands for an absent key. The contains check has to come first, since
    // operator[] on a const object must not be given a missing key. The arrow goes through the
    // Result, so has_value asks the inner optional.
    EXPECT_FALSE(read_optional(absent.contains("x") ? &absent["x"] : nullptr, read_string<json>)->has_value());
    const json null_value(nullptr);
    EXPECT_FALSE(read_optional(&null_value, read_string<json>)->has_value());
}

struct Range {
    std::uint64_t from = 0;
    std::uint64_t to = 0;
};

// The position here is the index that read_range switches on and passes to require, so the list,
// the cases and the require calls must change together.
constexpr std::string_view kRangeFields[] = {"from", "to"};

Result<Range> read_range(const json& value)
{
    auto object = OSTREL_TRY(ObjectReader<json>::open(value, "struct Range", kRangeFields));
    Range range;
    // A bad value leaves the function from inside this loop, before the require calls are reached.
    // That is why `{"to": "x"}` is refused for its type and not for the missing `from`.
    while (auto member = OSTREL_TRY(object.next())) {
        switch (member->index) {
        case 0: range.from = OSTREL_TRY(read_u64(member->value)); break;
        case 1: range.to = OSTREL_TRY(read_u64(member->value)); break;
        }
    }
    // Has to follow the loop, as only then is it known which members came. With both missing,
    // `from` would be named because it is asked for first.
    OSTREL_TRY_VOID(object.require(0));
    OSTREL_TRY_VOID(object.require(1));
    return range;
}

TEST(JsonReader, Records)
{
    struct Case {
        const char* text;
        const char* error; // null for success
    };
    // The rows that succeed must all hold 1 and 5, since the loop below checks those two values.
    // The array form passes through the same read_range, filling `from` and `to` by position.
    const Case cases[] = {
        {R"({"from": 1, "to": 5, "other": [1]})", nullptr},
        {R"([1, 5])", nullptr},
        {R"({"to": 5})", "missing field `from`"},
        // A bad value is reported before a missing field.
        {R"({"to": "x"})", "invalid type: string \"x\", expected u64"},
        {R"("1-5")", "invalid type: string \"1-5\", expected struct Range"},
        {R"([1])", "invalid length 1, expected struct Range with 2 elements"},
        {R"([1, 2, 3])", "invalid length 3, expected fewer elements in array"},
    };
    for (const Case& c : cases) {
        auto range = read_range(json::parse(c.text));
        if (!c.error) {
            ASSERT_TRUE(range) << c.text << ": " << range.error().message();
            EXPECT_EQ(range->from, 1u);
            EXPECT_EQ(range->to, 5u);
        } else {
            ASSERT_FALSE(range) << c.text;
            EXPECT_EQ(range.error().message(), c.error) << c.text;
        }
    }
}

} // namespace
} // namespace ostrel::json
