// The engine on its own: the places where it decides what handlebars.js leaves open or does
// differently, its errors, and the hooks the recipes use. What both share is checked against
// handlebars.js itself (differential_test.cpp).

#include <gtest/gtest.h>

#include <string>

#include "handlebars/template_engine.hpp"

namespace ostrel::handlebars {
namespace {

Value parse(const char* json) { return Value::parse(json); }

// A failed render is reported without stopping the test, and the empty text returned lets the
// caller's own comparison still run. The error is read only when there is one.
std::string render_ok(const TemplateEngine& engine, std::string_view text, const Value& data = Value::object())
{
    auto result = engine.render(text, data);
    EXPECT_TRUE(result) << text << " -> " << result.error().message();
    return result ? *result : std::string();
}

// All cases share one engine with its default settings. Emptiness of an object goes by its keys,
// not their values: {"k":null} counts as true. The integer case is 2^53 + 1, which a double would
// round to 9007199254740992. A list is written with its items joined by commas, each escaped.
TEST(TemplateEngine, DecidedBehaviour)
{
    TemplateEngine engine;
    struct Case {
        const char* text;
        const char* data;
        const char* expected;
    } cases[] = {
        // An empty object is empty: `if` takes its else part (handlebars.js holds {} true).
        {"{{#if o}}t{{else}}f{{/if}}", R"({"o":{}})", "f"},
        {"{{#if o}}t{{else}}f{{/if}}", R"({"o":{"k":null}})", "t"},
        {"{{#unless o}}empty{{/unless}}", R"({"o":{}})", "empty"},
        // `with` and `each` keep handlebars.js's own tests.
        {"{{#with o}}w{{else}}e{{/with}}", R"({"o":{}})", "w"},
        {"{{#each o}}x{{else}}none{{/each}}", R"({"o":{}})", "none"},
        {"{{#each s}}x{{else}}none{{/each}}", R"({"s":"text"})", "none"},
        // Escaping is the standard set, also for values that are not texts.
        {"{{v}}", R"({"v":["<a>","b=c"]})", "&lt;a&gt;,b&#x3D;c"},
        // Integers beyond 2^53 are written as stored, not rounded as JavaScript would.
        {"{{n}}", R"({"n":9007199254740993})", "9007199254740993"},
        // A present null is not missing: strict mode accepts it (below), both write nothing.
        {"[{{v}}]", R"({"v":null})", "[]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(render_ok(engine, c.text, parse(c.data)), c.expected) << c.text << " with " << c.data;
}

// Lines and columns count from 1, and columns count characters, not bytes: in the last case three
// letters take two bytes each, so the `a` is at column 8 but would be the 11th byte. An unknown
// helper is reported at its tag, or at the opening parenthesis when it is a subexpression.
TEST(TemplateEngine, RefusedTemplatesNameThePlace)
{
    TemplateEngine engine;
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"{{#if a}}x", "unclosed block `if` opened at line 1 column 1"},
        {"a\n{{#each l}}\n{{#if a}}x{{/each}}", "`{{/each}}` at line 3 column 11 does not close `{{#if}}` opened at line 3 column 1"},
        {"a\n  {{#foo}}x{{/foo}}", "unknown block helper `foo` at line 2 column 3"},
        {"{{^foo}}x{{/foo}}", "unknown block helper `foo` at line 1 column 1"},
        {"{{#if a}}{{#bar x}}{{/bar}}{{/if}}", "unknown block helper `bar` at line 1 column 10"},
        {"{{foo bar}}", "unknown helper `foo` at line 1 column 1"},
        {"{{x (foo)}}", "unknown helper `foo` at line 1 column 5"},
        {"{{lookup (foo) 'a'}}", "unknown helper `foo` at line 1 column 10"},
        {"{{if a}}", "`if` at line 1 column 1 is a block helper: write {{#if ...}}"},
        {"{{#if}}x{{/if}}", "`#if` at line 1 column 1 takes exactly one parameter"},
        {"{{#each a b}}x{{/each}}", "`#each` at line 1 column 1 takes exactly one parameter"},
        {"{{/if}}", "`{{/if}}` at line 1 column 1 closes no open block"},
        {"x{{else}}y", "`{{else}}` at line 1 column 2 stands outside a block"},
        {"{{> part}}", "partial `part` not found at line 1 column 1 (no partial is registered)"},
        {"{{#> layout}}x{{/layout}}", "partial `layout` not found at line 1 column 1 (no partial is registered)"},
        {"{{#*inline \"x\"}}{{/inline}}", "decorators are not supported at line 1 column 1"},
        {"{{{{raw}}}}x{{{{/raw}}}}", "raw blocks are not supported at line 1 column 1"},
        {"ok\n{{a", "unclosed tag at line 2 column 1"},
        {"{{a b=}}", "syntax error at line 1 column 7: expected a name or a value, found `}}`"},
        {"{{{a}}", "syntax error at line 1 column 5: expected `}}}`, found `}}`"},
        {"{{!-- open", "unclosed comment at line 1 column 1"},
        {"{{a.this}}", "invalid path `a.this` at line 1 column 3"},
        {"{{#each a as | |}}{{/each}}", "syntax error at line 1 column 16: expected a block parameter name, found `|`"},
        {"{{^if a}}x{{else if b}}y{{/if}}", "syntax error at line 1 column 11: expected `{{else}}` or the closing tag, found a new tag"},
        {"żółw {{a\"b\"}}", "unexpected \"a\" at line 1 column 8"},
    };
    for (const auto& c : cases) {
        // The data is empty, so `a` is missing and the body of `{{#if a}}` would not be rendered;
        // the unknown `bar` inside it must be refused all the same.
        auto result = engine.render(c.text, Value::object());
        // This must come before the error is read, and it ends the whole test, so the cases after
        // a wrongly accepted template do not run.
        ASSERT_FALSE(result) << c.text;
        EXPECT_EQ(result.error().message(), c.error) << c.text;
        // The syntax check gets no data, yet it must refuse unknown helpers and partials as well
        // as bad grammar.
        EXPECT_FALSE(engine.check_syntax(c.text)) << c.text;
    }
}

TEST(TemplateEngine, DeepNestingFailsInsteadOfOverflowing)
{
    TemplateEngine engine;
    // Builds depth opening tags, one x and as many closing tags, so the text is well formed at any
    // depth and only the nesting limit can refuse it.
    auto nested = [](std::size_t depth) {
        std::string text;
        for (std::size_t level = 0; level < depth; ++level)
            text += "{{#if a}}";
        text += "x";
        for (std::size_t level = 0; level < depth; ++level)
            text += "{{/if}}";
        return text;
    };
    // With `a` true each block is entered, so rendering as well as parsing has to manage the full
    // permitted depth.
    EXPECT_EQ(render_ok(engine, nested(kMaxNesting), parse(R"({"a":true})")), "x");
    auto deep = engine.render(nested(kMaxNesting + 1), Value::object());
    ASSERT_FALSE(deep);
    // Each `{{#if a}}` is 9 characters long, so 100 of them fill columns 1 to 900 and the first
    // tag over the limit starts at column 901.
    EXPECT_EQ(deep.error().message(), "nested deeper than 100 levels at line 1 column 901");

    // The parentheses are never closed, so the depth error has to be raised on the way down,
    // before the end of the text is reached.
    std::string subexpression_text = "{{lookup ";
    for (int idx = 0; idx < 100000; ++idx)
        subexpression_text += "(lookup ";
    auto subexpressions = engine.render(subexpression_text, Value::object());
    ASSERT_FALSE(subexpressions);
    EXPECT_TRUE(subexpressions.error().message().starts_with("nested deeper than 100 levels")) << subexpressions.error().message();

    // Unclosed blocks a hundred thousand deep stop at the limit too.
    std::string opens;
    for (int idx = 0; idx < 100000; ++idx)
        opens += "{{#each a}}";
    EXPECT_FALSE(engine.render(opens, Value::object()));
}

// One engine is used throughout and its settings build up. The renders before strict mode is
// switched on rely on missing values being accepted, so they cannot be moved below that call.
TEST(TemplateEngine, RecipeHooks)
{
    TemplateEngine engine;
    engine.set_escape(no_escape);
    ASSERT_TRUE(engine.register_helper("upper", [](const HelperCall& call) -> Result<HelperOutput> {
        // The count is tested before the first parameter is touched. A missing value arrives as
        // something other than a string and gives an empty text, which is why `{{upper missing}}`
        // and `{{upper}}` both write nothing.
        std::string text = call.params.empty() || !call.params[0].is_string() ? "" : call.params[0].get<std::string>();
        for (auto& c : text)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return HelperOutput::write(text);
    }));
    ASSERT_TRUE(engine.register_helper("gt", [](const HelperCall& call) -> Result<HelperOutput> {
        if (call.params.size() < 2)
            return fail("helper `gt`: parameter `b` not found");
        // Fractions and texts are refused before the conversion below, which would otherwise cut a
        // fraction or throw.
        if (!call.params[0].is_number_integer() || !call.params[1].is_number_integer())
            return fail("helper `gt`: parameter must be a signed 64-bit integer");
        return HelperOutput::value(Value(call.params[0].get<std::int64_t>() > call.params[1].get<std::int64_t>()));
    }));
    // Writes the named arguments as JSON, so the test can see that they keep their order in the
    // template and that a missing one arrives as null.
    ASSERT_TRUE(engine.register_helper("echo_hash", [](const HelperCall& call) -> Result<HelperOutput> {
        return HelperOutput::value(Value(call.hash.dump()));
    }));

    auto data = parse(R"({"name":"a & b","n":3,"doc":{"title":"<T>"}})");
    EXPECT_EQ(render_ok(engine, "{{name}} {{{name}}} {{doc.title}}", data), "a & b a & b <T>");
    EXPECT_EQ(render_ok(engine, "{{upper name}}|{{upper missing}}|{{upper}}", data), "A & B||");
    // The result of `gt` serves as a condition inside parentheses and as output on its own: 3 > 2
    // picks the first branch, and 3 > 5 is written as the word false, not as nothing.
    EXPECT_EQ(render_ok(engine, "{{#if (gt n 2)}}big{{else}}small{{/if}} {{gt n 5}}", data), "big false");
    EXPECT_EQ(render_ok(engine, "{{echo_hash b=2 a=\"x\" c=missing}}", data), R"({"b":2,"a":"x","c":null})");
    // A helper's error is the render's error, unchanged.
    auto refused = engine.render("{{#if (gt n)}}x{{/if}}", data);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "helper `gt`: parameter `b` not found");
    // A registered helper is no block helper.
    EXPECT_FALSE(engine.render("{{#upper name}}x{{/upper}}", data));
    // The built-in helpers stay; names must be given.
    EXPECT_FALSE(engine.register_helper("each", [](const HelperCall&) { return Result<HelperOutput>(HelperOutput{}); }));
    EXPECT_FALSE(engine.register_helper("", [](const HelperCall&) { return Result<HelperOutput>(HelperOutput{}); }));

    // Strict mode refuses references to missing values, except where `if` and `unless` test them.
    engine.set_strict_mode(StrictMode::On);
    // `doc` exists and only `author` is missing, but the error names the whole path and the place
    // where the path starts, after the two braces.
    auto missing = engine.render("ok\n{{doc.author}}", data);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "variable `doc.author` not found at line 2 column 3");
    EXPECT_FALSE(engine.render("{{#each items}}x{{/each}}", data));
    // The missing argument is refused although `upper` itself would accept it, as it did before
    // strict mode.
    EXPECT_FALSE(engine.render("{{upper nobody}}", data));
    EXPECT_EQ(render_ok(engine, "{{#if doc.author}}a{{else}}none{{/if}}{{#unless gone}}!{{/unless}}", data), "none!");
    EXPECT_EQ(render_ok(engine, "[{{v}}]", parse(R"({"v":null})")), "[]");
}

// Helpers belong to the engine they are registered on: the `upper` of the test above must be
// unknown to this new one.
TEST(TemplateEngine, DefaultsAreThePrompts)
{
    TemplateEngine engine;
    EXPECT_EQ(engine.strict_mode(), StrictMode::Off);
    EXPECT_EQ(render_ok(engine, "{{v}}|{{{v}}}", parse(R"({"v":"& < > \" ' ` ="})")),
              "&amp; &lt; &gt; &quot; &#x27; &#x60; &#x3D;|& < > \" ' ` =");
    // No helper but the built-in ones.
    EXPECT_FALSE(engine.render("{{upper v}}", parse(R"({"v":"x"})")));
}

} // namespace
} // namespace ostrel::handlebars
