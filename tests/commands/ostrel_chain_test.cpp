// resolve_ostrel_chain through the dispatcher over recipe files in a real data folder: the
// built-in chain, the expansion order and the modal schema, and every chain error.

#include <string>

#include "commands/ostrel_commands_fixture.hpp"

namespace ostrel::testing {
namespace {

using nlohmann::json;

// The template goes into a single-quoted YAML scalar, so braces and double quotes pass unchanged,
// but a single quote in it would end the scalar. `more` is added as further top-level lines and
// must bring its own line breaks.
std::string recipe(const std::string& id, const std::string& template_text, const std::string& more = "")
{
    return "id: " + id + "\nname: Name of " + id + "\ntemplate: '" + template_text + "'\n" + more;
}

// Repeats one id as the arguments of a single expression: ("a", 2) gives {{chain "a" "a"}}.
std::string chain_of(const std::string& id, int times)
{
    std::string text = "{{chain";
    for (int i = 0; i < times; ++i)
        text += " \"" + id + "\"";
    return text + "}}";
}

TEST_F(OstrelCommandsTest, TheBuiltInChainExpandsToItsTwoStepsWithTheirVariables)
{
    start();
    json resolved = ok("resolve_ostrel_chain", {{"id", "analyze-and-translate"}});
    EXPECT_EQ(resolved["chain"], json::parse(R"({"root_id": "analyze-and-translate",
        "steps": [{"ostrel_id": "extract-key-points"}, {"ostrel_id": "translate"}]})"));
    // The schema gathers the variables of all steps in step order: one from extract-key-points,
    // then those of translate. Each field's targets name the recipes that take its value.
    const json& fields = resolved["modal_schema"]["fields"];
    ASSERT_EQ(fields.size(), 3u) << fields;
    EXPECT_EQ(fields[0], json::parse(R"({"name": "max-points", "var_def": {"type": "slider", "min": 3, "max": 10, "step": 1,
        "default": 5, "label": "Maximum Points", "description": "Maximum number of key points to extract"},
        "targets": ["extract-key-points"]})"));
    EXPECT_EQ(fields[1]["name"], "formality");
    EXPECT_EQ(fields[2]["name"], "target-language");
    EXPECT_EQ(fields[2]["targets"], json::array({"translate"}));
}

TEST_F(OstrelCommandsTest, StepsExpandDepthFirstAndVariablesMergeByShape)
{
    // The second expression gives one step, "a": the bare word, the key=v pair and the unclosed
    // string are passed over.
    write_recipe("root", recipe("root", "{{chain \"a\" \"x\"}} then {{chain \"a\" bare key=v \"unclosed}}",
                                "variables:\n  tone:\n    type: select\n    options: [formal, casual]\n"));
    // The block form {{#chain}} adds no step, so x expands to y and z alone.
    write_recipe("x", recipe("x", "{{chain \"y\" \"z\"}}{{#chain \"a\"}}{{/chain}}"));
    write_recipe("a", recipe("a", "A {{variables.tone}}", "variables:\n  tone:\n    type: select\n    options: [casual, formal]\n"));
    write_recipe("y", recipe("y", "Y {{variables.tone}}", "variables:\n  tone:\n    type: text\n"));
    write_recipe("z", recipe("z", "Z {{variables.[the level]}}",
                             "system: '{{chain \"a\"}}'\nvariables:\n  the level:\n    type: slider\n    min: 0\n    max: 1\n    step: 0.1\n"));
    start();
    json resolved = ok("resolve_ostrel_chain", {{"id", "root"}});
    // Root gives a, then x, then a again. x is replaced by its own steps y and z, so the result is
    // a, y, z, a. Repeats stay, a recipe that expands is not a step itself, and the chain
    // expression in z's system text is not followed.
    EXPECT_EQ(resolved["chain"]["steps"], json::parse(R"([{"ostrel_id": "a"}, {"ostrel_id": "y"}, {"ostrel_id": "z"},
        {"ostrel_id": "a"}])"));
    const json& fields = resolved["modal_schema"]["fields"];
    ASSERT_EQ(fields.size(), 3u) << fields;
    EXPECT_EQ(fields[0]["name"], "tone");
    EXPECT_EQ(fields[0]["qualified_name"], "tone (Name of root)");
    // Root and a declare the same options in a different order, which counts as the same shape, so
    // they share one field with the order of root. The tone of y is a text and gets its own field.
    // Both then need a qualified name, while "the level" is unique and has none. Recipe a runs
    // twice but is listed once as a target.
    EXPECT_EQ(fields[0]["targets"], json::array({"root", "a"}));
    EXPECT_EQ(fields[0]["var_def"]["options"], json::array({"formal", "casual"}));
    EXPECT_EQ(fields[1]["qualified_name"], "tone (Name of y)");
    EXPECT_EQ(fields[1]["targets"], json::array({"y"}));
    EXPECT_EQ(fields[2]["name"], "the level");
    EXPECT_FALSE(fields[2].contains("qualified_name"));

    // A recipe without chain expressions has no steps; the playbook recipe may stand alone.
    EXPECT_EQ(ok("resolve_ostrel_chain", {{"id", "a"}})["chain"]["steps"], json::array());
    EXPECT_EQ(ok("resolve_ostrel_chain", {{"id", "playbook-check"}})["chain"]["steps"], json::array());
}

TEST_F(OstrelCommandsTest, ChainFaultsAreRefusedWithTheirTexts)
{
    write_recipe("r", recipe("r", chain_of("a", 1)));
    write_recipe("a", recipe("a", chain_of("r", 1)));
    write_recipe("s", recipe("s", chain_of("s", 1)));
    write_recipe("m", recipe("m", "{{chain \"a-leaf\" \"q\"}}"));
    write_recipe("a-leaf", recipe("a-leaf", "leaf"));
    // Neither variable is declared. The chain error names only "tone", from the system text, while
    // the broken reasons at the end list both.
    write_recipe("u", recipe("u", "{{variables.style}}", "system: 'Be {{variables.tone}}'\n"));
    write_recipe("uses-u", recipe("uses-u", chain_of("u", 1)));
    write_recipe("p", recipe("p", chain_of("playbook-check", 1)));
    write_recipe("pc", recipe("pc", chain_of("a-leaf", 1), "output:\n  type: playbook_verdicts\n"));
    // Six levels of ten: a million steps without the cap, after the first thousand with it.
    for (int level = 0; level < 6; ++level)
        write_recipe("bomb" + std::to_string(level), recipe("bomb" + std::to_string(level), chain_of("bomb" + std::to_string(level + 1), 10)));
    write_recipe("bomb6", recipe("bomb6", "leaf"));
    // The files have to be written before this, because the registry reads the folder when it
    // starts.
    start();
    // In the cycle texts the path ends with the recipe that closes the loop. A missing recipe is
    // reported with the one that refers to it, or with '<root>' when it was the id asked for.
    const std::pair<const char*, const char*> cases[] = {
        {"r", "Chain cycle detected: r \u2192 a \u2192 r"},
        {"s", "Chain cycle detected: s \u2192 s"},
        {"m", "Chain step references missing Ostrel 'q' (referenced by 'm')"},
        {"nope", "Chain step references missing Ostrel 'nope' (referenced by '<root>')"},
        {"uses-u", "Ostrel 'u' template references undeclared variable 'tone'"},
        {"p", "Ostrel 'playbook-check' checks a document against a playbook and cannot be part of a chain"},
        {"pc", "Ostrel 'pc' checks a document against a playbook and cannot be part of a chain"},
        {"bomb0", "Chain of Ostrel 'bomb0' expands to more than 1000 steps"},
    };
    for (const auto& [id, text] : cases)
        EXPECT_EQ(refused("resolve_ostrel_chain", {{"id", id}}), text) << id;
    // The registry keeps the same faults as the recipes' broken reasons.
    EXPECT_EQ(ok("get_ostrel", {{"id", "u"}})["broken_reasons"],
              json::array({"Template references undeclared variable 'style'", "Template references undeclared variable 'tone'"}));
    EXPECT_EQ(ok("get_ostrel", {{"id", "pc"}})["broken_reasons"], json::array({"A Playbook Check Ostrel cannot be a chain"}));
}

} // namespace
} // namespace ostrel::testing
