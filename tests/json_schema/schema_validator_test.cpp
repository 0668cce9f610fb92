// The validator's own guarantees beyond the suite's verdicts: where findings point, what they
// say, which inputs it refuses to compile, and that no input makes it run away.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json_schema/json_pointer.hpp"
#include "json_schema/schema_validator.hpp"

namespace {

using nlohmann::json;
using ostrel::json_schema::SchemaFinding;
using ostrel::json_schema::SchemaValidator;

struct Expected {
    std::string instance_location;
    std::string keyword_location;
    std::string message;
};

struct FindingCase {
    const char* name;
    const char* schema;
    const char* instance;
    std::vector<Expected> findings;
};

TEST(JsonSchemaValidator, FindingsNameTheValueTheKeywordAndTheFault)
{
    const FindingCase cases[] = {
        {"pointer tokens escaped",
         R"({"properties": {"a/b": {"properties": {"c~d": {"type": "string"}}}}})",
         R"({"a/b": {"c~d": 5}})",
         {{"/a~1b/c~0d", "/properties/a~1b/properties/c~0d/type", "must be of type string, not integer"}}},
        {"every fault of an object, in key order",
         R"({"type": "object", "required": ["id", "name"], "properties": {"a": {"minimum": 0}, "b": {"enum": ["x", "y"]}}})",
         R"({"b": "z", "a": -1, "name": "n"})",
         {{"", "/required", "required property \"id\" is missing"},
          {"/a", "/properties/a/minimum", "must be at least 0"},
          {"/b", "/properties/b/enum", "must be one of \"x\", \"y\""}}},
        {"a reference into $defs, reported where the keyword stands",
         R"({"properties": {"list": {"items": {"$ref": "#/$defs/item"}}}, "$defs": {"item": {"type": "object", "required": ["k"]}}})",
         R"({"list": [{"k": 1}, {}]})",
         {{"/list/1", "/$defs/item/required", "required property \"k\" is missing"}}},
        {"a percent-escaped reference to a key with a slash",
         R"({"$ref": "#/$defs/a~1b%20c", "$defs": {"a/b c": {"maxLength": 1}}})",
         R"("xy")",
         {{"", "/$defs/a~1b c/maxLength", "must be at most 1 character long"}}},
        {"the root's own $id in front of the fragment",
         R"({"$id": "https://example.test/s.json", "properties": {"v": {"$ref": "https://example.test/s.json#/$defs/n"}}, "$defs": {"n": {"type": "number"}}})",
         R"({"v": "1"})",
         {{"/v", "/$defs/n/type", "must be of type number, not string"}}},
        {"a recursive schema over a nested value",
         R"({"type": "object", "properties": {"children": {"type": "array", "items": {"$ref": "#"}}, "name": {"type": "string"}}})",
         R"({"children": [{"children": [{"name": 3}]}]})",
         {{"/children/0/children/0/name", "/properties/name/type", "must be of type string, not integer"}}},
        {"lengths count code points",
         R"({"properties": {"one": {"maxLength": 1}, "empty": {"minLength": 1}}})",
         R"({"one": "\u00e9", "empty": ""})",
         {{"/empty", "/properties/empty/minLength", "must be at least 1 character long"}}},
        {"a number with a zero fraction is an integer",
         R"({"items": {"type": "integer"}})",
         R"([1.0, 1.5, -0.0, 100000])",
         {{"/1", "/items/type", "must be of type integer, not number"}}},
        {"an extra property is reported at its own location",
         R"({"properties": {"keep": true}, "additionalProperties": false})",
         R"({"keep": 1, "extra": 2})",
         {{"/extra", "/additionalProperties", "property \"extra\" is not allowed"}}},
        {"keywords beside a reference do not apply",
         R"({"$defs": {"s": {"type": "string"}}, "properties": {"v": {"$ref": "#/$defs/s", "maxLength": 1}}})",
         R"({"v": "long"})",
         {}},
        {"a oneOf branch that fails is one finding, none from inside",
         R"({"oneOf": [{"properties": {"type": {"const": "a"}}, "required": ["x"]}, {"properties": {"type": {"const": "b"}}}]})",
         R"({"type": "c"})",
         {{"", "/oneOf", "must match exactly one of the allowed schemas, matches none"}}},
        {"two oneOf branches that both match",
         R"({"oneOf": [{"type": "integer"}, {"minimum": 0}, {"type": "string"}]})",
         R"(5)",
         {{"", "/oneOf", "must match exactly one of the allowed schemas, matches 0 and 1 (counting from 0)"}}},
        {"a chain of references back to itself ends with a finding",
         R"({"$ref": "#/$defs/a", "$defs": {"a": {"$ref": "#/$defs/b"}, "b": {"$ref": "#/$defs/a"}}})",
         R"(1)",
         {{"", "/$defs/b", "the schema's references nest too deeply to evaluate"}}},
    };
    for (const FindingCase& test_case : cases) {
        auto validator = SchemaValidator::compile(json::parse(test_case.schema));
        ASSERT_TRUE(validator.has_value()) << test_case.name << ": " << validator.error().message();
        auto findings = validator->validate(json::parse(test_case.instance));
        ASSERT_EQ(findings.size(), test_case.findings.size()) << test_case.name;
        for (std::size_t i = 0; i < findings.size(); ++i) {
            EXPECT_EQ(findings[i].instance_location, test_case.findings[i].instance_location) << test_case.name;
            EXPECT_EQ(findings[i].keyword_location, test_case.findings[i].keyword_location) << test_case.name;
            EXPECT_EQ(findings[i].message, test_case.findings[i].message) << test_case.name;
        }
        EXPECT_EQ(validator->is_valid(json::parse(test_case.instance)), test_case.findings.empty()) << test_case.name;
    }
}

TEST(JsonSchemaValidator, RefusesSchemasItCannotFollow)
{
    const std::pair<const char*, const char*> cases[] = {
        {R"({"$schema": "https://json-schema.org/draft/2020-12/schema"})",
         "unsupported JSON Schema draft: https://json-schema.org/draft/2020-12/schema (draft-07 is supported)"},
        {R"({"properties": {"p": {"pattern": "(unclosed"}}})",
         "invalid schema at /properties/p/pattern: the pattern (unclosed cannot be compiled: missing ): (unclosed"},
        {R"({"$ref": "other.json#/x"})",
         "invalid schema at /$ref: references to other documents are not supported: other.json#/x"},
        {R"({"items": {"$ref": "#/$defs/missing"}})",
         "invalid schema at /items/$ref: the reference #/$defs/missing points at nothing"},
        {R"({"$ref": "#anchor"})", "invalid schema at /$ref: only JSON pointer references are supported: #anchor"},
        {R"({"minLength": -1})", "invalid schema at /minLength: must be a non-negative integer"},
        {R"({"type": "int"})",
         "invalid schema at /type: must name JSON types (null, boolean, object, array, number, string, integer)"},
        {R"({"anyOf": []})", "invalid schema at /anyOf: must be a non-empty array of schemas"},
        {R"({"properties": {"a": 3}})", "invalid schema at /properties/a: a schema must be an object or a boolean"},
    };
    for (const auto& [schema, message] : cases) {
        auto validator = SchemaValidator::compile(json::parse(schema));
        ASSERT_FALSE(validator.has_value()) << schema;
        EXPECT_EQ(validator.error().message(), message);
    }
}

TEST(JsonSchemaValidator, PatternsRunInLinearTimeOnLongInput)
{
    // A nested repetition that makes a backtracking engine take exponential time, and a long
    // alternation that overflows a recursive one's stack.
    auto validator = SchemaValidator::compile(json::parse(R"({"items": [{"pattern": "^(a+)+$"}, {"pattern": "^(a|b)*$"}]})"));
    ASSERT_TRUE(validator.has_value()) << validator.error().message();
    std::string nearly(200000, 'a');
    nearly += 'c';
    std::string alternating;
    for (int i = 0; i < 500000; ++i)
        alternating += i % 2 ? 'a' : 'b';
    auto findings = validator->validate(json::array({nearly, alternating}));
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].instance_location, "/0");
    EXPECT_EQ(findings[0].message, "must match the pattern ^(a+)+$");
}

TEST(JsonSchemaValidator, OrderedValuesAndCopiesValidateAlike)
{
    auto compiled = SchemaValidator::compile(json::parse(R"({"required": ["b"], "properties": {"a": {"const": {"x": [1, 2]}}}})"));
    ASSERT_TRUE(compiled.has_value());
    SchemaValidator copy = *compiled;
    auto ordered = nlohmann::ordered_json::parse(R"({"z": 1, "a": {"x": [1.0, 2]}})");
    auto findings = copy.validate(ordered);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].message, "required property \"b\" is missing");
    EXPECT_TRUE(compiled->is_valid(json::parse(R"({"b": 0, "a": {"x": [1, 2.0]}})")));
}

TEST(JsonPointer, EscapesSplitsAndResolves)
{
    using namespace ostrel::json_schema;
    EXPECT_EQ(append_pointer(append_pointer("", "a/b"), "~c"), "/a~1b/~0c");
    auto tokens = split_pointer("/a~1b/~0c//0");
    ASSERT_TRUE(tokens.has_value());
    EXPECT_EQ(*tokens, (std::vector<std::string>{"a/b", "~c", "", "0"}));
    EXPECT_FALSE(split_pointer("a").has_value());
    EXPECT_FALSE(split_pointer("/a~2").has_value());

    json document = json::parse(R"({"a/b": [10, {"~c": true}], "": 1})");
    ASSERT_NE(resolve_pointer(document, "/a~1b/1/~0c"), nullptr);
    EXPECT_EQ(*resolve_pointer(document, "/a~1b/1/~0c"), true);
    EXPECT_EQ(*resolve_pointer(document, "/"), 1);
    EXPECT_EQ(resolve_pointer(document, "/a~1b/01"), nullptr);
    EXPECT_EQ(resolve_pointer(document, "/a~1b/2"), nullptr);
    EXPECT_EQ(resolve_pointer(document, "/a~1b/0/x"), nullptr);
}

} // namespace
