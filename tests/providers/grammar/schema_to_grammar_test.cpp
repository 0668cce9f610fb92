// The schema converter's output, byte for byte, on a table of schemas; the schemas outside the
// subset; the literal and name helpers. That the real server accepts these grammars is checked in
// local_server_test.cpp.

#include "providers/grammar/schema_to_grammar.hpp"

#include <gtest/gtest.h>

#include "grammar_golden.hpp"

namespace ostrel::providers {
namespace {

using nlohmann::ordered_json;

TEST(SchemaToGrammar, GoldenGrammars)
{
    for (const auto& golden : testing::kGoldenGrammars) {
        // Every entry runs through the same lines, so the name is what tells a failure's entry.
        SCOPED_TRACE(golden.name);
        const auto grammar = schema_to_grammar(ordered_json::parse(golden.schema));
        // Stops the test before the next line would read an empty result.
        ASSERT_TRUE(grammar.has_value());
        EXPECT_EQ(*grammar, golden.grammar);
    }
}

TEST(SchemaToGrammar, SchemasOutsideTheSubsetGiveNoGrammar)
{
    // One fault in each, at the top or nested. A fault deep inside refuses the whole schema, so no
    // grammar comes back that is looser than what was asked for.
    const char* const schemas[] = {
        "false",
        "null",
        "3",
        R"("string")",
        R"({"type": ["string", "null"]})",
        R"({"description": "no type"})",
        R"({"type": "date"})",
        R"({"type": "array", "maxLength": 3, "items": {}})",
        R"({"type": "string", "maxLength": -1})",
        R"({"type": "string", "maxLength": 2.5})",
        R"({"type": "string", "maxLength": "9"})",
        R"({"enum": []})",
        R"({"enum": ["a", 1]})",
        R"({"enum": "a"})",
        R"({"type": "array"})",
        R"({"type": "array", "items": {"type": "string", "format": "date"}})",
        R"({"type": "object", "properties": {"a": {"type": "string"}}, "required": ["a"]})",
        R"({"type": "object", "additionalProperties": true, "properties": {}, "required": []})",
        R"({"type": "object", "additionalProperties": false, "required": []})",
        R"({"type": "object", "additionalProperties": false, "properties": {"a": {}, "b": {}}, "required": ["a"]})",
        R"({"type": "object", "additionalProperties": false, "properties": {"a": {}}, "required": ["a", "a"]})",
        R"({"type": "object", "additionalProperties": false, "properties": {"a": {}}, "required": ["b"]})",
        R"({"type": "object", "additionalProperties": false, "properties": {"a": {}}, "required": [1]})",
        R"({"type": "object", "additionalProperties": false, "properties": {"a": {"$ref": "#/x"}}, "required": ["a"]})",
        // Two keys whose rule names coincide.
        R"({"type": "object", "additionalProperties": false, "properties": {"a b": {}, "a_b": {}},
            "required": ["a b", "a_b"]})",
    };
    for (const char* schema : schemas)
        EXPECT_FALSE(schema_to_grammar(ordered_json::parse(schema)).has_value()) << schema;

    for (const char* key : {"anyOf", "oneOf", "allOf", "$ref", "not", "pattern", "format", "minItems", "maxItems",
                            "minLength", "minimum", "maximum", "const", "prefixItems", "patternProperties"}) {
        // The value is null on purpose: the presence of the key is enough for a refusal, whatever
        // it holds.
        ordered_json refused = {{"type", "string"}, {key, nullptr}};
        EXPECT_FALSE(schema_to_grammar(refused).has_value()) << key;
        // The same schema one level down shows that the items are checked as strictly as the root.
        const ordered_json nested = {{"type", "array"}, {"items", refused}};
        EXPECT_FALSE(schema_to_grammar(nested).has_value()) << key;
    }
}

TEST(SchemaToGrammar, DeepNestingIsLeftToTheServer)
{
    ordered_json schema = {{"type", "string"}};
    // Each level is an array the converter accepts on its own, so the depth alone is the reason
    // for the refusal. The exact limit is not fixed here, only that 200 levels exceed it.
    for (int level = 0; level < 200; ++level)
        schema = {{"type", "array"}, {"items", schema}};
    EXPECT_FALSE(schema_to_grammar(schema).has_value());
}

TEST(SchemaToGrammar, KeysIgnoredWhereTheyDoNotApply)
{
    const auto plain = schema_to_grammar(ordered_json::parse(R"({"type": "integer"})"));
    // The extra keys would be refused if they were read, with a reference under "items" and
    // numbers where "properties" and "required" belong. An integer uses none of them, so the
    // grammar must stay the same.
    const auto decorated = schema_to_grammar(ordered_json::parse(
        R"({"type": "integer", "title": "t", "description": "d", "default": 1, "examples": [2],
            "items": {"$ref": "ignored"}, "properties": 3, "required": 4})"));
    ASSERT_TRUE(plain && decorated);
    EXPECT_EQ(*plain, *decorated);
    // Beside "enum", the type is not looked at.
    EXPECT_EQ(schema_to_grammar(ordered_json::parse(R"({"type": "number", "enum": ["x"]})")),
              "root ::= (\"\\\"x\\\"\") space\nspace ::= | \" \" | \"\\n\"{1,2} [ \\t]{0,20}\n");
}

TEST(SchemaToGrammar, Literals)
{
    struct Case {
        std::string text;
        std::string literal;
    };
    const Case cases[] = {
        {"name", R"("\"name\"")"},
        {"a\"b", R"("\"a\\\"b\"")"},
        {"back\\slash", R"("\"back\\\\slash\"")"},
        {"\b\t\n\f\r", R"("\"\\b\\t\\n\\f\\r\"")"},
        {std::string("\x01\x1f", 2), R"("\"\\u0001\\u001f\"")"},
        {"\x7f\xc4\x85", "\"\\\"\x7f\xc4\x85\\\"\""},
        {"", R"("\"\"")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(grammar_literal(c.text), c.literal) << c.text;
}

TEST(SchemaToGrammar, RuleNameParts)
{
    // Both spellings give the same part, which is why a schema with the keys "a b" and "a_b" has
    // to be refused: two rules would share one name.
    EXPECT_EQ(rule_name_part("due date"), "due-date");
    EXPECT_EQ(rule_name_part("due_date"), "due-date");
    EXPECT_EQ(rule_name_part("Zone9"), "Zone9");
    EXPECT_EQ(rule_name_part("\xc4\x85\xc4\x99x"), "--x"); // two Polish letters: one hyphen each
    // Four bytes but one character, so one hyphen: replacement goes by code point and not by byte.
    EXPECT_EQ(rule_name_part("\xf0\x9f\x99\x82"), "-");
}

} // namespace
} // namespace ostrel::providers
