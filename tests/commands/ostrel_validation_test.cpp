// validate_ostrel_yaml and validate_ostrel through the dispatcher: the built-in schema's findings
// with their locations, the YAML reader's one problem with its line, and the template checks.

#include <optional>
#include <string>
#include <vector>

#include "commands/ostrel_commands_fixture.hpp"
#include "ostrels/recipe_schema.hpp"

namespace ostrel::testing {
namespace {

using nlohmann::json;

// One expected finding. The path is a JSON pointer into the recipe, empty for the whole document,
// and without a line the answer must have no "line" key at all.
struct Problem {
    std::string path;
    // Only the start of the message is compared, so a row may stop before wording it does not want
    // to pin down.
    std::string message_prefix;
    std::optional<std::size_t> line;
};

// One row of the table: the command, its arguments and the findings in the order they must arrive.
// An empty list means the recipe is valid.
struct ValidationCase {
    const char* name;
    const char* command;
    json args;
    std::vector<Problem> problems;
};

std::string yaml_recipe(const std::string& more) { return "id: a-1\nname: A\ntemplate: t\n" + more; }

json page_recipe(const json& changes)
{
    json recipe = {{"id", "a-1"}, {"name", "A"}, {"template", "Do {{content}}"}};
    // A merge patch replaces only what the change names: {"id": "Bad"} keeps the name and the
    // template. Nested objects are merged, arrays are replaced whole, and a null would remove the
    // key.
    recipe.merge_patch(changes);
    return recipe;
}

TEST_F(OstrelCommandsTest, ValidationFindsEachFaultAtItsPath)
{
    start();
    // The YAML command takes the recipe as text under "content", the other one takes it as an
    // object under "ost". These two helpers keep that difference out of the rows.
    auto yaml = [](const std::string& content) { return json{{"content", content}}; };
    auto ost = [](const json& changes) { return json{{"ost", page_recipe(changes)}}; };
    const ValidationCase cases[] = {
        {"the three required keys alone", "validate_ostrel_yaml", yaml(yaml_recipe("")), {}},
        {"no template", "validate_ostrel_yaml", yaml("id: a\nname: A\n"), {{"", "\"template\" is a required property", {}}}},
        {"a capital in the id", "validate_ostrel_yaml", yaml("id: Abc\nname: A\ntemplate: t\n"),
         {{"/id", "\"Abc\" does not match \"^[a-z0-9-]+$\"", {}}}},
        {"a blank in the id", "validate_ostrel_yaml", yaml("id: a b\nname: A\ntemplate: t\n"), {{"/id", "\"a b\" does not match", {}}}},
        {"an underscore in the id", "validate_ostrel_yaml", yaml("id: a_b\nname: A\ntemplate: t\n"), {{"/id", "\"a_b\" does not match", {}}}},
        {"an empty id", "validate_ostrel_yaml", yaml("id: ''\nname: A\ntemplate: t\n"),
         {{"/id", "\"\" is shorter than 1 character", {}}, {"/id", "\"\" does not match \"^[a-z0-9-]+$\"", {}}}},
        {"the parameters at their bounds", "validate_ostrel_yaml",
         yaml(yaml_recipe("params:\n  temperature: 2\n  max_tokens: 100000\n  mode: quality\n")), {}},
        {"the parameters past their bounds", "validate_ostrel_yaml",
         yaml(yaml_recipe("params:\n  temperature: 2.5\n  max_tokens: 0\n")),
         {{"/params/max_tokens", "0 is less than the minimum of 1", {}},
          {"/params/temperature", "2.5 is greater than the maximum of 2", {}}}},
        {"a fractional max_tokens", "validate_ostrel_yaml", yaml(yaml_recipe("params:\n  max_tokens: 1.5\n")),
         {{"/params/max_tokens", "1.5 is not of type \"integer\"", {}}}},
        {"a batch key besides shared_context, an unknown top-level key", "validate_ostrel_yaml",
         yaml(yaml_recipe("batch:\n  shared_context: definitions\n  passes: 2\nextra: 1\n")),
         {{"/batch", "Additional properties are not allowed ('passes' was unexpected)", {}}}},
        {"variables of no shape, an empty select and a slider without max", "validate_ostrel_yaml",
         yaml(yaml_recipe("variables:\n  a:\n    type: select\n    options: []\n  b:\n    type: slider\n    min: 0\n"
                          "  c:\n    type: color\n  d:\n    type: checkbox\n    default: true\n")),
         {{"/variables/a",
           "{\"options\":[],\"type\":\"select\"} is not valid under any of the schemas listed in the 'oneOf' keyword", {}},
          {"/variables/b", "{\"min\":0,\"type\":\"slider\"} is not valid under any of the schemas listed in the 'oneOf' keyword", {}},
          {"/variables/c", "{\"type\":\"color\"} is not valid under any of the schemas listed in the 'oneOf' keyword", {}}}},
        {"versions of two and of three parts", "validate_ostrel_yaml", yaml(yaml_recipe("meta:\n  version: '1.2'\n")),
         {{"/meta/version", "\"1.2\" does not match \"^\\d+\\.\\d+\\.\\d+$\"", {}}}},
        {"a version with long parts", "validate_ostrel_yaml", yaml(yaml_recipe("meta:\n  version: 1.2.10\n")), {}},
        {"an unclosed quoted string", "validate_ostrel_yaml", yaml("id: a\nname: \"A\ntemplate: t\n"),
         {{"", "Invalid YAML: found unexpected end of stream", 4}}},
        {"a bad indentation", "validate_ostrel_yaml", yaml("id: a\nname: A\n  template: t\n"),
         {{"", "Invalid YAML: mapping values are not allowed in this context", 3}}},
        {"no document at all", "validate_ostrel_yaml", yaml(""), {{"", "Invalid YAML: EOF while parsing a value", {}}}},
        {"two documents", "validate_ostrel_yaml", yaml(yaml_recipe("---\n") + "id: b\n"),
         {{"", "Invalid YAML: deserializing from YAML containing more than one document", {}}}},
        {"a local tag the recipe reader would accept", "validate_ostrel_yaml", yaml(yaml_recipe("output:\n  type: !json\n")),
         {{"", "Invalid YAML: ", 5}}},
        {"a recipe object that conforms", "validate_ostrel", ost(json::object()), {}},
        {"an unclosed block in the template", "validate_ostrel", ost({{"template", "{{#if a}}open"}}),
         {{"/template", "Template validation failed", {}}}},
        {"an unclosed block in the system prompt and a bad id", "validate_ostrel",
         ost({{"id", "Bad"}, {"system", "{{#each x}}"}}),
         {{"/id", "\"Bad\" does not match \"^[a-z0-9-]+$\"", {}}, {"/system", "Template validation failed", {}}}},
        {"an empty template is the schema's fault only", "validate_ostrel", ost({{"template", ""}}),
         {{"/template", "\"\" is shorter than 1 character", {}}}},
        {"an out-of-range temperature of the page's form", "validate_ostrel", ost({{"params", {{"temperature", 3}}}}),
         {{"/params/temperature", "3.0 is greater than the maximum of 2", {}}}},
        // What the registry would mark the recipe broken for, with its texts.
        {"an undeclared variable in the template", "validate_ostrel", ost({{"template", "Tone: {{variables.tone}}"}}),
         {{"/template", "Template references undeclared variable 'tone'", {}}}},
        {"a declared variable", "validate_ostrel",
         ost({{"template", "Tone: {{variables.tone}}"}, {"variables", {{"tone", {{"type", "text"}}}}}}), {}},
        {"undeclared variables of the template, then of the system prompt", "validate_ostrel",
         ost({{"template", "{{variables.a}} {{variables.b}}"}, {"system", "{{variables.b}} {{variables.c}}"}}),
         {{"/template", "Template references undeclared variable 'a'", {}},
          {"/template", "Template references undeclared variable 'b'", {}},
          {"/system", "Template references undeclared variable 'c'", {}}}},
        {"missing clauses on a list recipe", "validate_ostrel",
         ost({{"output", {{"type", "list"}, {"missing_clauses", true}}}}),
         {{"/output/missing_clauses", "output.missing_clauses works only with type: traffic_light", {}}}},
        {"a chain in a Playbook Check recipe", "validate_ostrel",
         ost({{"template", "{{chain \"summarize\"}}"}, {"output", {{"type", "playbook_verdicts"}}}}),
         {{"/template", "A Playbook Check Ostrel cannot be a chain", {}}}},
    };
    for (const ValidationCase& test_case : cases) {
        json answer = ok(test_case.command, test_case.args);
        // The ASSERTs end the whole test at the first row whose answer has the wrong shape,
        // because the loop below would otherwise index into a list of another length.
        ASSERT_TRUE(answer.is_array()) << test_case.name;
        ASSERT_EQ(answer.size(), test_case.problems.size()) << test_case.name << ": " << answer;
        for (std::size_t i = 0; i < answer.size(); ++i) {
            const Problem& expected = test_case.problems[i];
            EXPECT_EQ(answer[i]["path"], expected.path) << test_case.name;
            // A search from the back limited to position 0 finds the prefix only at the very
            // start, so a result of 0 means that the message begins with it.
            EXPECT_EQ(answer[i]["message"].get<std::string>().rfind(expected.message_prefix, 0), 0u)
                << test_case.name << ": " << answer[i]["message"];
            // Both directions are checked: a given line must match, and a finding without one must
            // not carry the key, not even as null.
            if (expected.line)
                EXPECT_EQ(answer[i]["line"], *expected.line) << test_case.name << ": " << answer[i];
            else
                EXPECT_FALSE(answer[i].contains("line")) << test_case.name << ": " << answer[i];
        }
    }
}

TEST_F(OstrelCommandsTest, ProblemsReachThePageWithTheirKeysInOrder)
{
    start();
    // The raw answer is used here because key order is the subject: plain nlohmann::json sorts its
    // keys and would put message before path, while the ordered kind keeps them as inserted.
    Answer syntax = call("validate_ostrel_yaml", {{"content", "id: a\nname: \"A\ntemplate: t\n"}});
    ASSERT_TRUE(syntax.ok) << syntax.value;
    // The lines below read element 0, so an empty answer must stop the test here.
    ASSERT_EQ(syntax.value.size(), 1u);
    EXPECT_EQ(syntax.value[0].dump().rfind(R"({"path":"","message":"Invalid YAML: )", 0), 0u) << syntax.value;
    // The text ,"line":4} is exactly ten characters long, so the last ten show that the line is
    // the final key without pinning the reader's message before it.
    EXPECT_EQ(syntax.value[0].dump().substr(syntax.value[0].dump().size() - 10), R"(,"line":4})") << syntax.value;
    Answer schema = call("validate_ostrel_yaml", {{"content", "id: a\nname: A\n"}});
    EXPECT_EQ(schema.value, nlohmann::ordered_json::parse(R"([{"path": "", "message": "\"template\" is a required property"}])"));
    // Comparing the dumped text as well fixes the key order and shows that no line key is present.
    EXPECT_EQ(schema.value.dump(), R"([{"path":"","message":"\"template\" is a required property"}])");
}

TEST_F(OstrelCommandsTest, CreateRefusesWhatTheSchemaRefuses)
{
    start();
    // Two faults are sent at once to show how create reports them: the messages are joined with a
    // comma and a blank, the id's before that of the parameters, and without the paths the
    // validation commands give.
    EXPECT_EQ(refused("create_ostrel", {{"ost", page_recipe({{"id", "Bad"}, {"params", {{"max_tokens", 0}}}})}}),
              "Validation errors: \"Bad\" does not match \"^[a-z0-9-]+$\", 0 is less than the minimum of 1");
    // The refusal must come before anything is written under the bad id.
    EXPECT_FALSE(std::filesystem::exists(recipe_file("Bad")));
}

TEST(RecipeSchema, ProblemsKeepTheirKeyOrderAndFailuresTheirTexts)
{
    // Called directly, without the application: the line goes last when there is one.
    EXPECT_EQ(validation_problem_to_json({.path = "", .message = "Invalid YAML: x", .line = 3}).dump(),
              R"({"path":"","message":"Invalid YAML: x","line":3})");
    // With no line the key is left out rather than written as null.
    EXPECT_EQ(validation_problem_to_json({.path = "/id", .message = "m", .line = std::nullopt}).dump(),
              R"({"path":"/id","message":"m"})");

    // Cut off after the colon, this text already fails as JSON, before any schema is compiled.
    auto not_json = compile_recipe_schema_text("{\"type\": ");
    ASSERT_FALSE(not_json);
    EXPECT_EQ(not_json.error().message().rfind("Bundled ostrel.schema.json is not valid JSON: ", 0), 0u);
    // This one is sound JSON, but its pattern is an unbalanced parenthesis, so it fails in the
    // second stage, and the error names the place inside the schema.
    auto not_schema = compile_recipe_schema_text(R"({"properties": {"id": {"pattern": "("}}})");
    ASSERT_FALSE(not_schema);
    EXPECT_EQ(not_schema.error().message().rfind("Failed to compile schema: invalid schema at /properties/id/pattern", 0), 0u);
    // The counterpart to both failures: the schema that ships with the program gets through.
    EXPECT_TRUE(compile_builtin_schema().has_value());
}

TEST_F(OstrelCommandsTest, WithoutAValidatorOnlyTheTemplatesAreChecked)
{
    // Starts the application without a compiled schema, the state that the next two calls depend
    // on.
    start(RecipeSchema::Missing);
    // Even text that is not YAML yields an empty list, so without a validator this command does
    // not report the reader's problem either.
    EXPECT_EQ(ok("validate_ostrel_yaml", {{"content", "{{{ not: [yaml"}}), json::array());
    // Carries two faults, of which only the unclosed block is reported. The capital in the id is
    // for the schema to find, and there is none.
    json problems = ok("validate_ostrel", {{"ost", page_recipe({{"id", "Bad"}, {"template", "{{#if a}}"}})}});
    EXPECT_EQ(problems, json::parse(R"([{"path": "/template", "message": "Template validation failed"}])"));
}

} // namespace
} // namespace ostrel::testing
