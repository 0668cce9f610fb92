/*
 * Converts YAML trees to JSON and back and compares dumped texts, so that types and key order both
 * show. to_json sorts the keys, to_ordered_json keeps the document's order, and from_json is
 * checked by writing its tree and parsing it again.
 */
#include <gtest/gtest.h>

#include "util/yaml/yaml.hpp"

namespace ostrel::yaml {
namespace {

TEST(YamlJson, ScalarsTakeTheirMeaning)
{
    // JSON has no infinity or NaN, so both come out as null. The quoted '5' stays a string, and
    // the last integer exceeds 64 bits and becomes a floating-point number.
    auto tree = parse("b: 2\na: [1, -2, 1.5, .inf, .nan, true, ~, '5', text, 99999999999999999999]\n");
    ASSERT_TRUE(tree);
    auto value = to_json(*tree);
    ASSERT_TRUE(value) << value.error().message();
    EXPECT_EQ(value->dump(), R"({"a":[1,-2,1.5,null,null,true,null,"5","text",1e+20],"b":2})");
    EXPECT_TRUE((*value)["a"][0].is_number_unsigned());
    EXPECT_TRUE((*value)["a"][1].is_number_integer());

    auto ordered = to_ordered_json(*tree);
    ASSERT_TRUE(ordered);
    EXPECT_EQ(ordered->begin().key(), "b");
}

TEST(YamlJson, KeysAreTextsAndRepeatsReplaceInPlace)
{
    // The keys 5 and true turn into strings. The second 5 replaces the value but keeps the first
    // one's place.
    auto tree = parse("5: a\ntrue: b\nx: 1\n5: c\n");
    ASSERT_TRUE(tree);
    auto value = to_ordered_json(*tree);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->dump(), R"({"5":"c","true":"b","x":1})");
}

TEST(YamlJson, Refusals)
{
    struct Case {
        const char* text;
        const char* error;
    };
    // Positions in messages count from 1, so "[a]" after "? " is at column 3.
    const Case cases[] = {
        {"? [a]\n: 1\n", "key must be a string at line 1 column 3"},
        {"a: !thing x\n", "untagged and internally tagged enums do not support enum input at line 1 column 4"},
        {"a:\n  b: [!thing {}]\n", "untagged and internally tagged enums do not support enum input at line 2 column 7"},
        {"a: !!int x\n", "invalid value: string \"x\", expected an integer at line 1 column 4"},
    };
    for (const Case& c : cases) {
        auto tree = parse(c.text);
        ASSERT_TRUE(tree) << c.text;
        auto value = to_json(*tree);
        ASSERT_FALSE(value) << c.text;
        EXPECT_EQ(value.error().message(), c.error) << c.text;
    }
    // Core tags are no enumeration: !!str keeps the text.
    EXPECT_EQ(to_json(*parse("a: !!str 5\n"))->dump(), R"({"a":"5"})");
}

TEST(YamlJson, FromJsonWritesAndReadsBack)
{
    // The default JSON object sorts its keys, which is why "a" is written before "z".
    const auto value = nlohmann::json::parse(R"({"z":[1,-2,2.5,"5","",null,true],"a":{"k":"line\nbreak"}})");
    const Node tree = from_json(value);
    auto written = emit(tree);
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, "a:\n  k: |-\n    line\n    break\nz:\n- 1\n- -2\n- 2.5\n- '5'\n- ''\n- null\n- true\n");
    auto back = to_json(*parse(*written));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, value);
}

} // namespace
} // namespace ostrel::yaml
