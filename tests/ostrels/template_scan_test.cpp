// What the template scanner reads out of a recipe's text: chain groups and variable references.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ostrels/chain/template_scan.hpp"
#include "ostrels/ostrel_read.hpp"
#include "ostrels/recipe_checks.hpp"

namespace ostrel {
namespace {

using Groups = std::vector<std::vector<std::string>>;
using Names = std::vector<std::string>;

TEST(TemplateScan, ChainExpressionsNameRecipesInDoubleQuotes)
{
    // An expression yields a group only if it holds a double-quoted name, so {{chain}} and {{chain
    // a b}} give nothing. Repeats and empty names are kept: "a" "a" stays two entries. In {{chain
    // "x"y "open}} the closed quote counts and the unclosed one is dropped. Block, comment and
    // partial forms are not chain calls, and an expression without its closing braces is ignored.
    const std::pair<const char*, Groups> cases[] = {
        {R"({{chain "a" "b"}})", {{"a", "b"}}},
        {R"(x {{chain "a"}} y {{ chain  "b" }})", {{"a"}, {"b"}}},
        {R"({{chain "a" "a"}})", {{"a", "a"}}},
        {"{{chain\u00A0\"a\"}}", {{"a"}}},
        {R"({{chain a b}}{{chain}}{{#chain "a"}}{{/chain}}{{!chain "a"}}{{> chain "a"}})", {}},
        {R"({{chain key=v "a b" ""}})", {{"a b", ""}}},
        {R"({{chain "x"y "open}})", {{"x"}}},
        // A triple-brace expression keeps its third brace, so its first word is not `chain`.
        {R"({{{chain "a"}}})", {}},
        {R"({{chaining "a"}}{{chain "a")", {}},
    };
    for (const auto& [text, groups] : cases)
        EXPECT_EQ(chain_expressions(text), groups) << text;
}

TEST(TemplateScan, VariableReferencesComeOnceInOrder)
{
    // Order is that of first appearance, so b comes before a and its second use adds nothing. The
    // path must begin with "variables.": this.variables.x and myvariables.y do not count. Unlike
    // chain expressions, triple-brace references are read.
    const std::pair<const char*, Names> cases[] = {
        {"{{variables.b}} {{variables.a}} {{variables.b}}", {"b", "a"}},
        {"{{#if variables.flag}}x{{/if}}{{#each variables.items}}{{/each}}", {"flag", "items"}},
        {"{{variables.[my var]}} {{variables.[open}}", {"my var"}},
        {"{{this.variables.x}} {{myvariables.y}} {{_variables.z}} {{variables.}}", {}},
        {"{{! variables.hidden }}{{> variables.partial}}{{content}}", {}},
        {"{{upper variables.first-name}} {{{variables.raw}}}", {"first-name", "raw"}},
    };
    for (const auto& [text, names] : cases)
        EXPECT_EQ(template_variable_references(text), names) << text;
}

TEST(TemplateScan, BrokenReasonsAndChainTargetsOfARecipe)
{
    auto recipe = parse_ostrel_yaml("id: r\nname: R\ntemplate: '{{variables.a}} {{chain \"old\"}}'\n"
                                    "system: '{{variables.b}} {{variables.a}}'\n"
                                    "output:\n  type: json\n  missing_clauses: true\n");
    ASSERT_TRUE(recipe) << recipe.error().message();
    // Names from the template come first, then those new in the system prompt; `a` occurs in both
    // and is reported once. The output reason follows.
    EXPECT_EQ(check_undeclared_variables(*recipe),
              (Names{"Template references undeclared variable 'a'", "Template references undeclared variable 'b'",
                     "output.missing_clauses works only with type: traffic_light"}));
    // The recipe chains to "old". The answer turns false when the second argument is the recipe's
    // own id, r, or when the third is a name the template does not chain to.
    EXPECT_TRUE(chains_to(*recipe, "new", "old"));
    EXPECT_FALSE(chains_to(*recipe, "r", "old"));
    EXPECT_FALSE(chains_to(*recipe, "new", "other"));

    // Changing the type and declaring both variables on the same recipe removes each of the three
    // reasons, so this must follow the checks above.
    recipe->output.type = OutputType::TrafficLight;
    recipe->variables = {{"a", {}}, {"b", {}}};
    EXPECT_EQ(check_undeclared_variables(*recipe), Names{});
}

} // namespace
} // namespace ostrel
