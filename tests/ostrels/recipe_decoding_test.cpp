// Recipe files decoded as the registry reads them: one table of YAML texts, each with the members
// of the decoded recipe's JSON form it must show, or the refusal and the line it names.

#include <string>

#include <gtest/gtest.h>

#include "ostrels/ostrel_read.hpp"
#include "ostrels/ostrel_write.hpp"

namespace ostrel {
namespace {

const std::string kLeast = "id: x\nname: X\ntemplate: t\n";

// `levels` nested flow sequences under the key `key`.
std::string nested(const std::string& key, std::size_t levels)
{
    return key + ": " + std::string(levels, '[') + std::string(levels, ']') + "\n";
}

// Nine anchors, each a list of nine aliases of the one before: 9^9 leaves if it were expanded.
std::string alias_bomb()
{
    std::string text = "a0: &a0 [lol]\n";
    for (int level = 1; level <= 9; ++level) {
        text += "a" + std::to_string(level) + ": &a" + std::to_string(level) + " [";
        for (int item = 0; item < 9; ++item)
            text += std::string(item ? ", " : "") + "*a" + std::to_string(level - 1);
        text += "]\n";
    }
    return text;
}

struct Case {
    std::string text;
    std::string members; // JSON object: members the decoded recipe's JSON form must hold, "" when refused
    std::string refusal = {}; // part of the refusal's message
    int line = 0;             // the line the refusal names (0: no place)
};

TEST(RecipeDecoding, TextsToRecipesOrRefusals)
{
    const std::string kKinds = "`text`, `select`, `slider`, `checkbox`";
    const Case cases[] = {
        // Defaults of everything but the three required keys.
        {kLeast,
         R"({"id":"x","name":"X","description":"","output":{"type":"text"},"variables":{},"params":{"mode":"fast"},)"
         R"("engine":"llm","template":"t","ui":{}})"},
        {"id: x\nname: X\ntemplate:\n", R"({"template":""})"},
        // Text keys take any scalar's text; `system` takes null as none.
        {"id: 42\nname: X\ntemplate: t\ndescription: ~\nsystem: ~\n", R"({"id":"42","description":"~"})"},
        {kLeast + "system:\n", R"({"template":"t"})"},
        {kLeast + "system: 'null'\n", R"({"system":"null"})"},
        {kLeast + "system: |\n  Be brief.\n", R"({"system":"Be brief.\n"})"},
        // Keys are exact; unknown keys go with their whole value, however deep.
        {kLeast + "broken_reasons: [a]\nTemplate: u\n", R"({"template":"t"})"},
        {kLeast + nested("junk", 1000), R"({"id":"x"})"},
        // meta.
        {kLeast + "meta:\n", R"({"meta":{"builtin":false,"author":"user","version":"1.0.0","tags":[]}})"},
        {kLeast + "meta:\n  builtin: True\n  tags:\n", R"({"meta":{"builtin":true,"author":"user","version":"1.0.0","tags":[]}})"},
        {kLeast + "meta:\n  created: 2024-01-15T10:30:00+02:00\n  updated: 2024-01-15t10:30:00.5Z\n",
         R"({"meta":{"created":"2024-01-15T08:30:00Z","updated":"2024-01-15T10:30:00.500Z"}})"},
        // output, params, ui, batch, engine.
        {kLeast + "output:\n", R"({"output":{"type":"text"}})"},
        {kLeast + "output:\n  type: json\n  schema: {type: object, properties: {a: {type: string}}}\n  missing_clauses: TRUE\n",
         R"({"output":{"type":"json","schema":{"properties":{"a":{"type":"string"}},"type":"object"},"missing_clauses":true}})"},
        {kLeast + "output:\n  schema: null\n", R"({"output":{"type":"text"}})"},
        {kLeast + "output:\n  type: !playbook_verdicts\n", R"({"output":{"type":"playbook_verdicts"}})"},
        {kLeast + "params:\n  mode: quality\n  max_tokens: 4096\n", R"({"params":{"max_tokens":4096,"mode":"quality"}})"},
        {kLeast + "params:\n  mode: !quality\n  temprature: 9\n", R"({"params":{"mode":"quality"}})"},
        {kLeast + "params:\n  temperature: 0.3\n  max_tokens: 4294967295\n  model: ~\n",
         R"({"params":{"temperature":0.3,"max_tokens":4294967295,"mode":"fast"}})"},
        {kLeast + "params:\n  temperature: 7\n  max_tokens: 500000\n  model: 42\n",
         R"({"params":{"temperature":7.0,"max_tokens":500000,"mode":"fast","model":"42"}})"},
        {kLeast + "ui:\n  category: poetry\n  icon: ''\n", R"({"ui":{"icon":"","category":"poetry"}})"},
        {kLeast + "batch:\n", R"({"id":"x"})"},
        {kLeast + "batch: null\n", R"({"id":"x"})"},
        {kLeast + "batch: {}\n", R"({"batch":{}})"},
        {kLeast + "batch:\n  shared_context: ~\n", R"({"batch":{}})"},
        {kLeast + "batch:\n  shared_context: \"definitions\"\n  extra: 1\n", R"({"batch":{"shared_context":"definitions"}})"},
        {kLeast + "engine: sql\n", R"({"engine":"sql"})"},
        {kLeast + "engine: 'sql'\n", R"({"engine":"sql"})"},
        // Aliases, for values, keys and enumeration names.
        {"base: &p {mode: quality, temperature: 0.5}\nkind: &k sql\nname_key: &n name\n"
         "id: x\n*n : X\ntemplate: t\nparams: *p\nengine: *k\n",
         R"({"name":"X","params":{"temperature":0.5,"mode":"quality"},"engine":"sql"})"},
        // Variables: the later of one name wins, a slider's step defaults to 1, extra keys dropped.
        {kLeast + "variables:\n  v: {type: text, default: a}\n  v: {type: checkbox}\n",
         R"({"variables":{"v":{"type":"checkbox","default":false}}})"},
        {kLeast + "variables:\n  n: {type: slider, min: 1, max: 3}\n  s: {type: select, options: [a], hint: h}\n",
         R"({"variables":{"n":{"type":"slider","min":1.0,"max":3.0,"step":1.0},"s":{"type":"select","options":["a"]}}})"},
        {kLeast + "variables:\n", R"({"variables":{}})"},

        // No document, more than one, and the root's shape.
        {"", "", "EOF while parsing a value"},
        {"# only a comment\n", "", "EOF while parsing a value"},
        {"---\n", "", "missing field `id`"},
        {"- a\n", "", "invalid type: sequence, expected struct Ostrel"},
        {"~\n", "", "expected struct Ostrel"},
        {kLeast + "---\n" + kLeast, "", "more than one document is not supported"},
        // Required keys, one at a time, in their order.
        {"description: d\n", "", "missing field `id`"},
        {"id: x\ndescription: d\n", "", "missing field `name`"},
        {"id: x\nname: X\nTemplate: t\n", "", "missing field `template`"},
        // The first fault from the top wins over a missing key.
        {"id: x\nname: X\nname: Y\n", "", "duplicate field `name`", 3},
        {"name: X\nengine: foo\n", "", "engine: unknown variant `foo`, expected `llm` or `sql`", 2},
        {kLeast + "engine:\n", "", "unknown variant ``", 4},
        {kLeast + "engine: SQL\n", "", "unknown variant `SQL`", 4},
        // Records: null, scalars and sequences refused, with their names.
        {kLeast + "meta: ~\n", "", "invalid type: unit value, expected struct OstrelMeta", 4},
        {kLeast + "output: ~\n", "", "expected struct OutputConfig", 4},
        {kLeast + "output: []\n", "", "expected struct OutputConfig", 4},
        {kLeast + "params: null\n", "", "expected struct LLMParams", 4},
        {kLeast + "ui: 5\n", "", "expected struct OstrelUI", 4},
        {kLeast + "batch: [a]\n", "", "expected struct BatchConfig", 4},
        {kLeast + "variables: ~\n", "", "invalid type", 4},
        {kLeast + "? [a]\n: 1\n", "", "invalid type", 4},
        // meta's members.
        {kLeast + "meta:\n  created: 2024-01-15\n", "", "meta.created:", 5},
        {kLeast + "meta:\n  builtin: yes\n", "", "meta.builtin: invalid type", 5},
        {kLeast + "meta:\n  tags: a\n", "", "meta.tags: invalid type", 5},
        // Enumeration names are exact; the single-key mapping form is refused.
        {kLeast + "params:\n  mode: Quality\n", "", "unknown variant `Quality`, expected `fast` or `quality`", 5},
        {kLeast + "params:\n  mode:\n    quality:\n", "", "a YAML tag starting with '!'", 6},
        {kLeast + "batch:\n  shared_context: definition\n", "", "unknown variant `definition`, expected `definitions`", 5},
        // Numbers and booleans.
        {kLeast + "params:\n  max_tokens: -1\n", "", "params.max_tokens:", 5},
        {kLeast + "params:\n  max_tokens: 2.5\n", "", "params.max_tokens:", 5},
        {kLeast + "params:\n  max_tokens: 4294967296\n", "", "params.max_tokens:", 5},
        {kLeast + "params:\n  temperature: warm\n", "", "expected f32", 5},
        {kLeast + "params:\n  temperature: 0.1\n  temperature: 0.2\n", "", "duplicate field `temperature`", 6},
        {kLeast + "output:\n  missing_clauses: yes\n", "", "expected a boolean", 5},
        // Variables: the kind's names, and a fault inside one fails the file.
        {kLeast + "variables:\n  v:\n    type: number\n", "", "variables.v.type: unknown variant `number`, expected one of " + kKinds, 6},
        {kLeast + "variables:\n  v:\n    type: select\n", "", "variables.v: missing field `options`", 6},
        // Limits: an alias bomb and deep nesting are refused without expanding or overflowing.
        {kLeast + alias_bomb(), "", "repetition limit exceeded"},
        {kLeast + "output:\n  schema: " + std::string(200, '[') + std::string(200, ']') + "\n", "", "recursion limit exceeded", 5},
        {kLeast + "output:\n  schema: " + std::string(100000, '['), "", "recursion limit exceeded"},
        // A syntax error is met where decoding reaches it.
        {"id: x\nid: y\nname: 'X\n", "", "duplicate field `id`", 2},
        {"id: x\nname: 'X\n", "", "while scanning a quoted scalar"},
    };
    for (const Case& c : cases) {
        const std::string shown = c.text.substr(0, 200);
        auto recipe = parse_ostrel_yaml(c.text);
        if (c.members.empty()) {
            ASSERT_FALSE(recipe) << shown;
            const std::string& message = recipe.error().message();
            EXPECT_NE(message.find(c.refusal), std::string::npos) << shown << "\n" << message;
            if (c.line > 0) {
                EXPECT_NE(message.find(" at line " + std::to_string(c.line) + " column "), std::string::npos)
                    << shown << "\n" << message;
            }
            continue;
        }
        ASSERT_TRUE(recipe) << shown << "\n" << recipe.error().message();
        const auto json = ostrel_to_json(*recipe);
        const auto expected = nlohmann::ordered_json::parse(c.members);
        for (const auto& [key, value] : expected.items()) {
            ASSERT_TRUE(json.contains(key)) << shown << "\n" << key;
            if (key == "meta") {
                for (const auto& [field, field_value] : value.items())
                    EXPECT_EQ(json["meta"][field], field_value) << shown << "\nmeta." << field;
            } else {
                EXPECT_EQ(json[key].dump(), value.dump()) << shown;
            }
        }
        // What the table leaves out of a case is absent or at its default.
        if (!expected.contains("batch")) {
            EXPECT_FALSE(json.contains("batch")) << shown;
        }
        if (!expected.contains("system")) {
            EXPECT_FALSE(json.contains("system")) << shown;
        }
        EXPECT_FALSE(json.contains("broken_reasons")) << shown;
    }
}

TEST(RecipeDecoding, AbsentInstantsComeFromTheClock)
{
    const auto before = now_utc();
    auto first = parse_ostrel_yaml(kLeast);
    auto second = parse_ostrel_yaml(kLeast + "meta:\n  author: me\n");
    const auto after = now_utc();
    ASSERT_TRUE(first && second);
    for (const Ostrel* recipe : {&*first, &*second}) {
        EXPECT_LE(before, recipe->meta.created);
        EXPECT_LE(recipe->meta.created, recipe->meta.updated);
        EXPECT_LE(recipe->meta.updated, after);
    }
    EXPECT_EQ(second->meta.author, "me");
    EXPECT_EQ(second->meta.version, "1.0.0");
}

TEST(RecipeDecoding, PlainValuesForTheSchemaCheck)
{
    struct ValueCase {
        std::string text;
        std::string value;   // compact JSON, "" when refused
        std::string refusal = {};
    };
    const ValueCase cases[] = {
        {"b: [x, ~, 1.5, true]\na: 1\n", R"({"a":1,"b":["x",null,1.5,true]})"},
        {"---\n", "null"},
        {"a: &x [1]\nb: *x\n", R"({"a":[1],"b":[1]})"},
        {"", "", "EOF while parsing a value"},
        {"a: 1\n---\na: 2\n", "", "more than one document is not supported"},
        {"a: !local 1\n", "", "untagged and internally tagged enums do not support enum input"},
        {"? [a]\n: 1\n", "", "key must be a string"},
        {std::string(200, '[') + std::string(200, ']'), "", "recursion limit exceeded"},
        {std::string(100000, '{'), "", "recursion limit exceeded"},
        {alias_bomb(), "", "repetition limit exceeded"},
    };
    for (const ValueCase& c : cases) {
        auto value = parse_yaml_value(c.text);
        if (c.value.empty()) {
            ASSERT_FALSE(value) << c.text.substr(0, 100);
            EXPECT_NE(value.error().message().find(c.refusal), std::string::npos) << value.error().message();
        } else {
            ASSERT_TRUE(value) << c.text << "\n" << value.error().message();
            EXPECT_EQ(value->dump(), c.value);
        }
    }
}

} // namespace
} // namespace ostrel
