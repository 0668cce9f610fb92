// The validator's own guarantees beyond the suite's verdicts: where findings point, what they
// say, which inputs it refuses to compile, and that no input makes it run away.

#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "json_schema/json_pointer.hpp"
#include "json_schema/schema_validator.hpp"

namespace {

using nlohmann::json;
using ostrel::json_schema::SchemaFinding;
using ostrel::json_schema::SchemaValidator;

// Both locations are JSON pointers, the first into the value and the second into the schema. The
// empty string is the root, as for a required property missing from the outermost object.
struct Expected {
    std::string instance_location;
    // Where the keyword stands in the schema, not the way it was reached: a fault found through
    // "#/$defs/item" is reported at /$defs/item/required, without the $ref that led there.
    std::string keyword_location;
    std::string message;
};

// Schema and value are kept as text and parsed in the loop. An empty list of findings means that
// the value is valid.
struct FindingCase {
    const char* name;
    const char* schema;
    const char* instance;
    std::vector<Expected> findings;
};

TEST(JsonSchemaValidator, FindingsNameTheValueTheKeywordAndTheFault)
{
    // In a pointer "~" is written "~0" and "/" is written "~1", so key "a/b" and then "c~d" give
    // /a~1b/c~0d. A reference is percent-decoded as well: "a~1b%20c" becomes "a~1b c" and names
    // the key "a/b c". Findings come in key order, not text order: "b" is written before "a" in
    // the second value, yet /a is reported first, after the missing "id" of the object itself.
    const FindingCase cases[] = {
        {"pointer tokens escaped",
         R"({"properties": {"a/b": {"properties": {"c~d": {"type": "string"}}}}})",
         R"({"a/b": {"c~d": 5}})",
         {{"/a~1b/c~0d", "/properties/a~1b/properties/c~0d/type", "5 is not of type \"string\""}}},
        {"every fault of an object, in key order",
         R"({"type": "object", "required": ["id", "name"], "properties": {"a": {"minimum": 0}, "b": {"enum": ["x", "y"]}}})",
         R"({"b": "z", "a": -1, "name": "n"})",
         {{"", "/required", "\"id\" is a required property"},
          {"/a", "/properties/a/minimum", "-1 is less than the minimum of 0"},
          {"/b", "/properties/b/enum", "\"z\" is not one of [\"x\",\"y\"]"}}},
        {"a reference into $defs, reported where the keyword stands",
         R"({"properties": {"list": {"items": {"$ref": "#/$defs/item"}}}, "$defs": {"item": {"type": "object", "required": ["k"]}}})",
         R"({"list": [{"k": 1}, {}]})",
         {{"/list/1", "/$defs/item/required", "\"k\" is a required property"}}},
        {"a percent-escaped reference to a key with a slash",
         R"({"$ref": "#/$defs/a~1b%20c", "$defs": {"a/b c": {"maxLength": 1}}})",
         R"("xy")",
         {{"", "/$defs/a~1b c/maxLength", "\"xy\" is longer than 1 character"}}},
        {"the root's own $id in front of the fragment",
         R"({"$id": "https://example.test/s.json", "properties": {"v": {"$ref": "https://example.test/s.json#/$defs/n"}}, "$defs": {"n": {"type": "number"}}})",
         R"({"v": "1"})",
         {{"/v", "/$defs/n/type", "\"1\" is not of type \"number\""}}},
        {"a recursive schema over a nested value",
         R"({"type": "object", "properties": {"children": {"type": "array", "items": {"$ref": "#"}}, "name": {"type": "string"}}})",
         R"({"children": [{"children": [{"name": 3}]}]})",
         {{"/children/0/children/0/name", "/properties/name/type", "3 is not of type \"string\""}}},
        {"lengths count code points",
         R"({"properties": {"one": {"maxLength": 1}, "empty": {"minLength": 1}}})",
         R"({"one": "\u00e9", "empty": ""})",
         {{"/empty", "/properties/empty/minLength", "\"\" is shorter than 1 character"}}},
        {"a number with a zero fraction is an integer",
         R"({"items": {"type": "integer"}})",
         R"([1.0, 1.5, -0.0, 100000])",
         {{"/1", "/items/type", "1.5 is not of type \"integer\""}}},
        {"extra properties are one finding at their object",
         R"({"properties": {"keep": true}, "additionalProperties": false})",
         R"({"keep": 1, "extra": 2, "more": 3})",
         {{"", "/additionalProperties", "Additional properties are not allowed ('extra', 'more' were unexpected)"}}},
        {"keywords beside a reference do not apply",
         R"({"$defs": {"s": {"type": "string"}}, "properties": {"v": {"$ref": "#/$defs/s", "maxLength": 1}}})",
         R"({"v": "long"})",
         {}},
        {"a oneOf branch that fails is one finding, none from inside",
         R"({"oneOf": [{"properties": {"type": {"const": "a"}}, "required": ["x"]}, {"properties": {"type": {"const": "b"}}}]})",
         R"({"type": "c"})",
         {{"", "/oneOf", "{\"type\":\"c\"} is not valid under any of the schemas listed in the 'oneOf' keyword"}}},
        {"two oneOf branches that both match",
         R"({"oneOf": [{"type": "integer"}, {"minimum": 0}, {"type": "string"}]})",
         R"(5)",
         {{"", "/oneOf", "5 is valid under more than one of the schemas listed in the 'oneOf' keyword"}}},
        {"a chain of references back to itself ends with a finding",
         R"({"$ref": "#/$defs/a", "$defs": {"a": {"$ref": "#/$defs/b"}, "b": {"$ref": "#/$defs/a"}}})",
         R"(1)",
         {{"", "/$defs/b", "the schema's references nest too deeply to evaluate"}}},
    };
    for (const FindingCase& test_case : cases) {
        auto validator = SchemaValidator::compile(json::parse(test_case.schema));
        ASSERT_TRUE(validator.has_value()) << test_case.name << ": " << validator.error().message();
        auto findings = validator->validate(json::parse(test_case.instance));
        // Must end the test on a mismatch, because the loop below reads both lists with the same
        // index.
        ASSERT_EQ(findings.size(), test_case.findings.size()) << test_case.name;
        // Compared position by position, so the order of the findings is part of what is checked.
        for (std::size_t i = 0; i < findings.size(); ++i) {
            EXPECT_EQ(findings[i].instance_location, test_case.findings[i].instance_location) << test_case.name;
            EXPECT_EQ(findings[i].keyword_location, test_case.findings[i].keyword_location) << test_case.name;
            EXPECT_EQ(findings[i].message, test_case.findings[i].message) << test_case.name;
        }
        // The yes-or-no answer must agree with the list: valid exactly when no finding is
        // expected. This holds for the reference loop too, which has to come back as invalid
        // rather than run on.
        EXPECT_EQ(validator->is_valid(json::parse(test_case.instance)), test_case.findings.empty()) << test_case.name;
    }
}

// The texts show the value as the JSON library writes it: 3.0 stays 3.0, arrays lose their blanks,
// and an object's keys come out sorted, so foo, bar, baz reads bar, baz, foo. Singular and plural
// follow the count: "1 item", "2 items".
TEST(JsonSchemaValidator, EveryKeywordSaysWhatIsWrongInOneForm)
{
    // One schema per keyword and a value that fails it: the message leads with the value as JSON
    // (or names what is missing or unexpected), in one family of texts.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {R"({"type": "integer"})", R"(1.1)", R"(1.1 is not of type "integer")"},
        {R"({"type": ["integer", "string"]})", R"(null)", R"(null is not of types "integer", "string")"},
        {R"({"const": 2})", R"(5)", R"(2 was expected)"},
        {R"({"enum": [1, 2, 3]})", R"(4)", R"(4 is not one of [1,2,3])"},
        {R"({"multipleOf": 2})", R"(7)", R"(7 is not a multiple of 2)"},
        {R"({"minimum": 3})", R"(2.5)", R"(2.5 is less than the minimum of 3)"},
        {R"({"maximum": 3.0})", R"(3.5)", R"(3.5 is greater than the maximum of 3.0)"},
        {R"({"exclusiveMinimum": 1})", R"(1)", R"(1 is less than or equal to the minimum of 1)"},
        {R"({"exclusiveMaximum": 3})", R"(3.0)", R"(3.0 is greater than or equal to the maximum of 3)"},
        {R"({"minLength": 2})", R"("f")", R"("f" is shorter than 2 characters)"},
        {R"({"maxLength": 2})", R"("foo")", R"("foo" is longer than 2 characters)"},
        {R"({"pattern": "^a*$"})", R"("abc")", R"("abc" does not match "^a*$")"},
        {R"({"minItems": 1})", R"([])", R"([] has less than 1 item)"},
        {R"({"maxItems": 2})", R"([1, 2, 3])", R"([1,2,3] has more than 2 items)"},
        {R"({"uniqueItems": true})", R"([1, 1])", R"([1,1] has non-unique elements)"},
        {R"({"contains": {"minimum": 5}})", R"([2, 3, 4])", R"(None of [2,3,4] are valid under the given schema)"},
        {R"({"items": [{}, {}], "additionalItems": false})", R"([1, 2, 3])", R"(Additional items are not allowed (3 was unexpected))"},
        {R"({"items": [{}], "additionalItems": false})", R"([1, 2, "x"])",
         R"(Additional items are not allowed (2, "x" were unexpected))"},
        {R"({"minProperties": 1})", R"({})", R"({} has less than 1 property)"},
        {R"({"maxProperties": 2})", R"({"foo": 1, "bar": 2, "baz": 3})", R"({"bar":2,"baz":3,"foo":1} has more than 2 properties)"},
        {R"({"required": ["template"]})", R"({})", R"("template" is a required property)"},
        {R"({"dependencies": {"bar": ["foo"]}})", R"({"bar": 1})", R"("foo" is a required property)"},
        {R"({"additionalProperties": false})", R"({"quux": "boom"})", R"(Additional properties are not allowed ('quux' was unexpected))"},
        {R"({"propertyNames": {"maxLength": 3}})", R"({"long": 1})", R"("long" is longer than 3 characters)"},
        {R"({"anyOf": [{"type": "integer"}, {"minimum": 2}]})", R"(1.5)",
         R"(1.5 is not valid under any of the schemas listed in the 'anyOf' keyword)"},
        {R"({"oneOf": [{"type": "integer"}, {"minimum": 2}]})", R"(1.1)",
         R"(1.1 is not valid under any of the schemas listed in the 'oneOf' keyword)"},
        {R"({"oneOf": [{"type": "integer"}, {"minimum": 2}]})", R"(3)",
         R"(3 is valid under more than one of the schemas listed in the 'oneOf' keyword)"},
        {R"({"not": {"type": "integer"}})", R"(1)", R"({"type":"integer"} is not allowed for 1)"},
        {R"({"if": {"type": "string"}, "then": {"minLength": 2}})", R"("a")", R"("a" is shorter than 2 characters)"},
        {R"({"allOf": [{"type": "string"}]})", R"(1)", R"(1 is not of type "string")"},
        {R"(false)", R"({"a": 1})", R"(False schema does not allow {"a":1})"},
    };
    for (const auto& [schema, instance, message] : cases) {
        auto validator = SchemaValidator::compile(json::parse(schema));
        ASSERT_TRUE(validator.has_value()) << schema << ": " << validator.error().message();
        auto findings = validator->validate(json::parse(instance));
        // Several faults of one keyword still make one finding: with one item schema, [1, 2, "x"]
        // has two extra items and both are named in a single message. For allOf and if/then the
        // one finding is that of the keyword inside.
        ASSERT_EQ(findings.size(), 1u) << schema << " on " << instance;
        EXPECT_EQ(findings[0].message, message) << schema << " on " << instance;
    }
}

// These faults are found while compiling, before there is a value to check, even when they sit
// under a property that a value might not have. Compiling must therefore visit the whole schema
// and look up its references.
TEST(JsonSchemaValidator, RefusesSchemasItCannotFollow)
{
    // Apart from the unsupported draft, each message gives the pointer to the place at fault, down
    // to the keyword or, for a property that is no schema, to the property. References are told
    // apart by what is wrong: another document, a pointer to nothing, or a name that is no
    // pointer.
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
        // Ends the test if the schema compiles after all, since there would be no error to read
        // below.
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
    // The last character makes a match impossible. A backtracking engine would then try every way
    // to share the a's between the inner and the outer repetition, and their number doubles with
    // each further a.
    std::string nearly(200000, 'a');
    nearly += 'c';
    std::string alternating;
    // Unlike the first string this one matches in full; its length alone is the difficulty.
    for (int i = 0; i < 500000; ++i)
        alternating += i % 2 ? 'a' : 'b';
    // With a list under "items" each schema applies to the element at its own position, so the
    // first string meets the first pattern and the second string the second.
    auto findings = validator->validate(json::array({nearly, alternating}));
    // No time is measured: an engine that backtracks would show by not getting here. The one
    // finding belongs to the first string, so the long alternation was matched, not given up.
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].instance_location, "/0");
    // The message quotes the value in full, all 200001 characters, and is not shortened.
    EXPECT_EQ(findings[0].message, "\"" + nearly + "\" does not match \"^(a+)+$\"");
}

// Covers two things at once: a copied validator works like the one it came from, and a value that
// keeps its members in written order is judged like a sorted one.
TEST(JsonSchemaValidator, OrderedValuesAndCopiesValidateAlike)
{
    auto compiled = SchemaValidator::compile(json::parse(R"({"required": ["b"], "properties": {"a": {"const": {"x": [1, 2]}}}})"));
    ASSERT_TRUE(compiled.has_value());
    // The copy is used first and the original after it, so that sharing between them would show if
    // using one disturbed the other.
    SchemaValidator copy = *compiled;
    // A different type from the json used elsewhere. Its [1.0, 2] must equal the [1, 2] under
    // "const", as numbers compare by value, and the unlisted "z" is allowed. That leaves the
    // missing "b" as the only finding.
    auto ordered = nlohmann::ordered_json::parse(R"({"z": 1, "a": {"x": [1.0, 2]}})");
    auto findings = copy.validate(ordered);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].message, "\"b\" is a required property");
    // The fraction is now on the other element and "b" is present, so nothing is left to report.
    EXPECT_TRUE(compiled->is_valid(json::parse(R"({"b": 0, "a": {"x": [1, 2.0]}})")));
}

TEST(JsonPointer, EscapesSplitsAndResolves)
{
    using namespace ostrel::json_schema;
    // Appending escapes the key it is given and leaves the pointer before it alone. Escaping the
    // whole again would turn the "~1" of the first step into "~01".
    EXPECT_EQ(append_pointer(append_pointer("", "a/b"), "~c"), "/a~1b/~0c");
    // Splitting undoes the escapes. Two slashes in a row enclose an empty key, which is kept as a
    // token, and "0" stays text, because whether it is an index depends on the value it is applied
    // to.
    auto tokens = split_pointer("/a~1b/~0c//0");
    ASSERT_TRUE(tokens.has_value());
    EXPECT_EQ(*tokens, (std::vector<std::string>{"a/b", "~c", "", "0"}));
    // A pointer that is not empty has to start with a slash, and "~" has to be followed by 0 or 1,
    // so "~2" is refused and not taken literally.
    EXPECT_FALSE(split_pointer("a").has_value());
    EXPECT_FALSE(split_pointer("/a~2").has_value());

    // Holds a key with a slash, one with a tilde and an empty one, so each step below has
    // something to find or miss.
    json document = json::parse(R"({"a/b": [10, {"~c": true}], "": 1})");
    // Checked first because the next line dereferences the result; a pointer that leads nowhere
    // gives null. The path goes through key "a/b", index 1 and key "~c".
    ASSERT_NE(resolve_pointer(document, "/a~1b/1/~0c"), nullptr);
    EXPECT_EQ(*resolve_pointer(document, "/a~1b/1/~0c"), true);
    // A single slash is one empty token and so names the member with the empty key, not the whole
    // document.
    EXPECT_EQ(*resolve_pointer(document, "/"), 1);
    // An index is written without leading zeros, so "01" does not stand for 1.
    EXPECT_EQ(resolve_pointer(document, "/a~1b/01"), nullptr);
    // The array has two elements, so index 2 is one past its end.
    EXPECT_EQ(resolve_pointer(document, "/a~1b/2"), nullptr);
    // Index 0 holds the number 10, which has no members to step into; that is a miss like the
    // others, not an error.
    EXPECT_EQ(resolve_pointer(document, "/a~1b/0/x"), nullptr);
}

} // namespace
