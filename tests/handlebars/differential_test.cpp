// The engine against handlebars.js itself: every case of the corpus (templates and data on the
// ground both share) renders byte for byte as the reference does. The reference is the npm
// package that scripts/setup installs in tools/handlebars-reference; it runs under Node, offline.

#include <gtest/gtest.h>

#include <filesystem>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"
#include "handlebars/template_engine.hpp"

namespace ostrel::handlebars {
namespace {

const std::filesystem::path k_reference_dir = OSTREL_HANDLEBARS_REFERENCE;

std::filesystem::path fixture(const std::string& name)
{
    return std::filesystem::path(OSTREL_TEST_FIXTURES) / "handlebars" / name;
}

// The reference's rendering of each case: a text, or {"error": ...}.
Value reference_render(const Value& cases)
{
    EXPECT_TRUE(std::filesystem::exists(k_reference_dir / "node_modules" / "handlebars" / "package.json"))
        << "the reference package is missing: run scripts/setup";
    testing::TempDir dir;
    auto input = dir.write("cases.json", cases.dump());
    auto result = testing::run_process({"node", (k_reference_dir / "render.js").string(), input.string()});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    return Value::parse(result.out.empty() ? "[]" : result.out);
}

TEST(TemplateDifferential, CorpusRendersAsHandlebarsJs)
{
    auto cases = Value::parse(testing::read_text(fixture("differential_corpus.json")));
    ASSERT_GT(cases.size(), 50u);
    auto expected = reference_render(cases);
    ASSERT_EQ(expected.size(), cases.size());
    TemplateEngine engine;
    for (std::size_t idx = 0; idx < cases.size(); ++idx) {
        const auto& c = cases[idx];
        ASSERT_TRUE(expected[idx].is_string()) << c["name"] << ": the reference refused it: " << expected[idx].dump();
        auto ours = engine.render(c["template"].get<std::string>(), c["data"]);
        ASSERT_TRUE(ours) << c["name"] << ": " << ours.error().message();
        EXPECT_EQ(*ours, expected[idx].get<std::string>()) << c["name"];
    }
}

// Where the engine departs from handlebars.js on purpose, the reference shows what it would do.
TEST(TemplateDifferential, DeparturesFromHandlebarsJs)
{
    Value cases = Value::array();
    cases.push_back({{"template", "{{#foo}}section{{/foo}}"}, {"data", {{"foo", true}}}});
    cases.push_back({{"template", "{{#if o}}t{{else}}f{{/if}}"}, {"data", {{"o", Value::object()}}}});
    auto reference = reference_render(cases);
    ASSERT_EQ(reference.size(), 2u);
    TemplateEngine engine;
    // Unknown block names are sections there and errors here.
    EXPECT_EQ(reference[0], "section");
    EXPECT_FALSE(engine.render("{{#foo}}section{{/foo}}", cases[0]["data"]));
    // An empty object is true there and empty here.
    EXPECT_EQ(reference[1], "t");
    EXPECT_EQ(engine.render("{{#if o}}t{{else}}f{{/if}}", cases[1]["data"]).value(), "f");
}

} // namespace
} // namespace ostrel::handlebars
