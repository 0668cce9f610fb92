/*
 * Checks what recipe authors get from the template engine: the output of each helper, the wording
 * of errors, the syntax check, and the rendering of a whole recipe. The tests that render or
 * validate share one engine, built on first use and then only read. The helper table renders small
 * templates against one fixed data object and compares exact text or expects a failure. The later
 * tests go up a layer, from single templates to recipes parsed from YAML, where render errors are
 * replaced by messages naming the recipe. The last test covers the JSON form of a validation
 * issue.
 */
#include <string>

#include <gtest/gtest.h>

#include "ostrels/ostrel_read.hpp"
#include "ostrels/ostrel_render.hpp"
#include "ostrels/template_helpers.hpp"
#include "util/json/json_parse.hpp"

namespace ostrel {
namespace {

// The helpers are registered once, on the first call, and the same const engine serves the later
// calls.
const RecipeTemplateEngine& engine()
{
    static const RecipeTemplateEngine shared = register_template_helpers();
    return shared;
}

// A marker in the expected column: a row holding it passes when rendering fails, whatever the
// error says. It must not equal a text that a template could properly produce.
constexpr const char* kFails = "<render fails>";

// The data every case renders against.
nlohmann::ordered_json case_data()
{
    // The ordered parse keeps keys as written, so object_ab and object_ba really differ in order.
    // The rows on eq, default and json rely on that to show that order does not affect equality
    // and that output is sorted.
    auto data = json::parse_strict_ordered(R"({
        "ten_two_byte": "ąąąąąąąąąą",
        "line_break": "a\nb",
        "quoted": "He said \"hi\"",
        "markup": "<b>&amp;\"'</b>",
        "list": [1, "a"],
        "object_ab": {"a": 1, "b": 2},
        "object_ba": {"b": 2, "a": 1},
        "unordered": {"b": 1, "a": []},
        "empty_object": {},
        "text_ten": "10",
        "n": 150,
        "u64_max": 18446744073709551615,
        "sigma": "ΣΑΣ"
    })");
    EXPECT_TRUE(data);
    return *data;
}

// Rows compare the full output, so separators such as "|" and "[]" make an empty result visible.
TEST(TemplateHelpers, EachHelperAsARecipeWritesIt)
{
    struct Case {
        std::string template_text;
        std::string expected;
    };
    // Some results are easy to misjudge. Capitalizing "ßx" gives "Sx", as just the first letter of
    // the mapping "SS" is kept. ten_two_byte has 20 bytes but 10 characters, so a limit of 15
    // leaves it whole. A limit that is negative, text or fractional cuts nothing. A date without a
    // time or an offset, or a format with an unknown specifier, returns the text unchanged. In
    // leap year 2024, 1 May is day 31+29+31+30+1 = 122. u64_max fails because comparisons take
    // signed 64-bit integers.
    const Case cases[] = {
        // No escaping anywhere; a missing value is nothing.
        {"{{markup}}|{{{markup}}}", "<b>&amp;\"'</b>|<b>&amp;\"'</b>"},
        {"[{{document.title}}]", "[]"},
        // Case mapping.
        {"{{upper \"ßx\"}}", "SSX"},
        {"{{lower sigma}}", "σας"},
        {"{{capitalize \"élan vital\"}}", "Élan vital"},
        {"{{capitalize \"ßx\"}}", "Sx"},
        {"{{capitalize \"hELLO\"}}|{{capitalize 5}}|{{upper}}", "HELLO||"},
        // truncate counts characters.
        {"{{truncate \"abcdef\" 3}}", "abc..."},
        {"{{truncate \"abc\" 3}}", "abc"},
        {"{{truncate \"abcdef\" 3 \"\"}}", "abc"},
        {"{{truncate \"abcdef\" -1}}|{{truncate \"abcdef\" \"2\"}}|{{truncate \"abcdef\" 2.5}}", "abcdef|abcdef|abcdef"},
        {"{{truncate ten_two_byte 15}}", "ąąąąąąąąąą"},
        {"{{truncate ten_two_byte 2 \"…\"}}", "ąą…"},
        {"[{{truncate}}]", "[]"},
        // default: the fallback for null and "", a text as it stands, other values as JSON.
        {"{{default missing \"x\"}}|{{default \"\" \"x\"}}|[{{default missing}}]", "x|x|[]"},
        {"{{default false \"x\"}}|{{default 0 \"x\"}}", "false|0"},
        {"{{default line_break \"x\"}}", "a\nb"},
        {"{{default quoted}}", "He said \"hi\""},
        {"{{default list}}|{{default object_ba}}", "[1,\"a\"]|{\"a\":1,\"b\":2}"},
        // json: pretty, keys sorted.
        {"{{json missing}}|{{json}}|{{json \"x\"}}|{{json empty_object}}", "null|null|\"x\"|{}"},
        {"{{json unordered}}", "{\n  \"a\": [],\n  \"b\": 1\n}"},
        // Counts.
        {"{{word_count \"  one  two\tthree  \"}}|{{word_count \"a\u00a0b\"}}|{{word_count 5}}", "3|2|0"},
        {"{{char_count \"naïve\"}}|{{char_count 5}}|{{char_count ten_two_byte}}", "5|0|10"},
        // date_format in the text's own offset.
        {"{{date_format \"2024-05-01T23:30:00+02:00\" \"%d.%m.%Y %H:%M\"}}", "01.05.2024 23:30"},
        {"{{date_format \"2024-05-01T23:30:00Z\"}}", "2024-05-01"},
        {"{{date_format \"2024-05-01\"}}|{{date_format \"2024-05-01T23:30:00\"}}|[{{date_format 5}}]",
         "2024-05-01|2024-05-01T23:30:00|[]"},
        {"{{date_format \"2024-05-01T08:05:09.25-03:30\" \"%A %a %B %b %e %-d %I%p %z %:z %j %.3f %%\"}}",
         "Wednesday Wed May May  1 1 08AM -0330 -03:30 122 .250 %"},
        {"{{date_format \"2024-05-01T08:05:09Z\" \"%Y %Q\"}}", "2024-05-01T08:05:09Z"},
        // chain writes nothing.
        {"[{{chain \"summarize\" \"translate\"}}]", "[]"},
        // eq and ne: same JSON value.
        {"{{eq 1 1}}|{{eq \"a\" \"A\"}}|{{eq missing null}}|{{eq 1 1.5}}|{{eq object_ab object_ba}}", "true|false|true|false|true"},
        {"{{eq n 150}}|{{ne 1 2}}|{{ne list list}}", "true|true|false"},
        {"{{eq 1}}", kFails},
        {"{{ne}}", kFails},
        // Integer comparisons.
        {"{{gt 3 2}}|{{lt -1 0}}|{{gte 2 2}}|{{lte 3 2}}", "true|true|true|false"},
        {"{{#if (gt n 100)}}long{{else}}short{{/if}}", "long"},
        {"{{gt text_ten 5}}", kFails},
        {"{{gt missing 5}}", kFails},
        {"{{lt 1.5 2}}", kFails},
        {"{{gte u64_max 1}}", kFails},
        {"{{gt 1}}", kFails},
        // The engine's usual helpers.
        {"{{and 1 \"x\"}}|{{or 0 \"\"}}|{{not \"\"}}|{{len \"naïve\"}}|{{len list}}|{{len 5}}", "true|false|true|5|2|0"},
        // Templates that recurse or nest without end end in an error.
        {"{{#*inline \"a\"}}{{> a}}{{/inline}}{{> a}}", kFails},
        {"{{> a}}", kFails},
    };
    const auto data = case_data();
    for (const auto& one : cases) {
        auto rendered = engine().render(one.template_text, data);
        // Three outcomes are told apart so that an unexpected error is reported with its message
        // and not dereferenced. ADD_FAILURE does not return, so the remaining rows still run.
        if (one.expected == kFails)
            EXPECT_FALSE(rendered) << one.template_text << " rendered " << (rendered ? *rendered : "");
        else if (!rendered)
            ADD_FAILURE() << one.template_text << ": " << rendered.error().message();
        else
            EXPECT_EQ(*rendered, one.expected) << one.template_text;
    }
}

// In these messages `a` is the first parameter and `b` the second. A wrong type also reports the
// type and value found, which tells the text "10" from the number 10.
TEST(TemplateHelpers, ComparisonErrorsNameHelperAndParameter)
{
    const auto data = case_data();
    auto type = engine().render("{{gt text_ten 5}}", data);
    ASSERT_FALSE(type);
    EXPECT_EQ(type.error().message(), "invalid parameter `a` for helper `gt`: expected a signed 64-bit integer, found string \"10\"");
    auto missing = engine().render("{{eq 1}}", data);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "parameter `b` not found for helper `eq`");
}

TEST(TemplateHelpers, SyntaxCheck)
{
    // 500 blocks, each properly closed, so the refusal of this text comes from its nesting depth
    // and not from a missing end tag.
    std::string deep;
    for (int idx = 0; idx < 500; ++idx)
        deep += "{{#if x}}";
    for (int idx = 0; idx < 500; ++idx)
        deep += "{{/if}}";
    // The check has to tell a fault in the template from a value that is merely absent. Comparing
    // document.word_count with 100 passes although there is no document, but the literal "10" is
    // wrong for gt whatever the data, and eq with one argument can never work. Unknown helpers and
    // endless partials are refused too.
    const std::pair<std::string, bool> cases[] = {
        {"Summarize {{content}} for {{document.title}}", true},
        {"{{#if document}}{{document.title}}{{/if}}", true},
        // A sound comparison on values that the empty data lacks passes.
        {"{{#if (gt document.word_count 100)}}long{{/if}}", true},
        {"{{#if (lte chat.message_count 3)}}few{{/if}}{{eq variables.x null}}", true},
        {"{{#if x}}never closed", false},
        {"{{shout content}}", false},
        {"{{gt \"10\" 5}}", false},
        {"{{eq 1}}", false},
        {"{{#*inline \"a\"}}{{> a}}{{/inline}}{{> a}}", false},
        {deep, false},
    };
    // The message is the same for each refusal, so callers cannot learn the cause from it. The
    // substr keeps the 8,000-character nested text out of the failure output.
    for (const auto& [text, passes] : cases) {
        auto checked = validate_template_syntax(engine(), text);
        EXPECT_EQ(bool(checked), passes) << text.substr(0, 80);
        if (!checked) {
            EXPECT_EQ(checked.error().message(), "Template validation failed");
        }
    }
}

// Supplies the id and name, so a test writes just the members it is about. These must start at the
// left margin to stay top-level YAML keys. The error texts expected below contain the id "demo"
// set here.
Ostrel recipe_with(const std::string& yaml_members)
{
    auto read = parse_ostrel_yaml("id: demo\nname: Demo\n" + yaml_members);
    EXPECT_TRUE(read) << read.error().message();
    return *read;
}

TEST(TemplateHelpers, RenderingARecipe)
{
    auto context = deserialize_execution_context(
        nlohmann::ordered_json::parse(R"({"content":"Body","variables":{"tone":"dry"},"document":{"id":"d","title":"Title"}})"));
    ASSERT_TRUE(context);

    auto both = recipe_with("template: '{{content}} in {{variables.tone}}'\nsystem: 'About {{document.title}}'\n"
                            "output:\n  type: list\nparams:\n  temperature: 0.3\n  max_tokens: 50\n");
    auto rendered = render_template_and_system(engine(), both, *context);
    ASSERT_TRUE(rendered) << rendered.error().message();
    // Parameters the recipe leaves out appear with their defaults: "mode":"fast" is not in the
    // YAML. The comparison of the dumped text also fixes the order of the members.
    EXPECT_EQ(to_json(*rendered).dump(),
              R"({"prompt":"Body in dry","system":"About Title","output_type":"list","params":{"temperature":0.3,"max_tokens":50,"mode":"fast"}})");

    auto no_system = render_template_and_system(engine(), recipe_with("template: x\n"), *context);
    ASSERT_TRUE(no_system);
    EXPECT_EQ(to_json(*no_system)["system"], nullptr);
    // An empty system prompt is kept as an empty string, distinct from a recipe that has none;
    // merging the two would lose what the recipe says.
    auto empty_system = render_template_and_system(engine(), recipe_with("template: x\nsystem: ''\n"), *context);
    ASSERT_TRUE(empty_system);
    EXPECT_EQ(empty_system->system, std::optional<std::string>(""));

    // "content" is the text "Body", which gt refuses. The caller sees the outer message with the
    // recipe id, not the helper's own error.
    auto bad_template = render_template_and_system(engine(), recipe_with("template: '{{gt content 1}}'\n"), *context);
    ASSERT_FALSE(bad_template);
    EXPECT_EQ(bad_template.error().message(), "Failed to render ostrel: demo");
    // The template itself renders, so the failure can come only from the unclosed block in the
    // system prompt, which has its own message.
    auto bad_system = render_template_and_system(engine(), recipe_with("template: fine\nsystem: '{{#if x}}'\n"), *context);
    ASSERT_FALSE(bad_system);
    EXPECT_EQ(bad_system.error().message(), "Failed to render system prompt for: demo");
}

// The line member is left out when unknown, not written as null, while an empty path is still
// written.
TEST(TemplateHelpers, ValidationIssueJson)
{
    EXPECT_EQ(to_json(ValidationIssue{"/template", "Template validation failed", std::nullopt}).dump(),
              R"({"path":"/template","message":"Template validation failed"})");
    EXPECT_EQ(to_json(ValidationIssue{"", "\"name\" is a required property", 3}).dump(),
              R"({"path":"","message":"\"name\" is a required property","line":3})");
}

} // namespace
} // namespace ostrel
