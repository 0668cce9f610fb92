/*
 * Checks the exact text that recipes are written as, in YAML and in page JSON, and that reading
 * the text gives the recipe back. Two sample records feed the tests: one with just the required
 * members, which the number, instant and template tests alter one member at a time, and one with
 * nearly everything set. Both are compared with golden files, so a change in key order, quoting or
 * number form shows up there. The small tables then pin single rules of the writer and mostly read
 * the result again, since text can look right and still lose a value.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "golden_file.hpp"
#include "ostrels/ostrel_read.hpp"
#include "ostrels/ostrel_write.hpp"
#include "util/json/json_parse.hpp"

namespace ostrel {
namespace {

// A fatal assertion can't be used in a function that returns a value, so a bad literal marks the
// test as failed and the default time lets it run on.
UtcTime instant(std::string_view text)
{
    auto time = parse_rfc3339(text);
    EXPECT_TRUE(time) << text;
    return time ? *time : UtcTime{};
}

// On failure this returns an empty string, so the searches that follow in a test fail as well
// instead of reading a missing value.
std::string yaml_of(const Ostrel& recipe)
{
    auto text = ostrel_to_yaml(recipe);
    EXPECT_TRUE(text) << text.error().message();
    return text ? *text : std::string();
}

// Built by the reader from the three members given, so the other members hold the reader's
// defaults rather than those of a bare Ostrel.
Ostrel least_recipe()
{
    auto recipe = deserialize_ostrel_arg(nlohmann::json{{"id", "x"}, {"name", "X"}, {"template", "t"}});
    EXPECT_TRUE(recipe);
    // The time of reading, fixed so that the golden files hold.
    recipe->meta.created = recipe->meta.updated = instant("2025-01-15T10:30:00Z");
    return *recipe;
}

// A recipe that sets every member, with texts that need each of the writer's styles.
Ostrel full_recipe()
{
    Ostrel recipe;
    recipe.id = "contract-check";
    recipe.name = "Contract check: risks";
    recipe.description = "Finds risky clauses — «quickly»";
    recipe.output.type = OutputType::Json;
    recipe.output.schema = nlohmann::json{{"type", "object"},
                                          {"required", {"risks"}},
                                          {"properties", {{"risks", {{"type", "array"}, {"maxItems", 5}}}}},
                                          {"weight", 0.5}};
    recipe.output.missing_clauses = true;
    recipe.batch = BatchConfig{SharedContext::Definitions};
    recipe.variables["tone"] = {VariableDef::Text{"formal", "e.g. formal", "Tone", "How it reads"}};
    // The option "true", like the tags "2024" and "" below, would read back as something other
    // than text if the writer left it unquoted.
    recipe.variables["language"] = {VariableDef::Select{{"en", "de", "true"}, "en", "Language", std::nullopt}};
    recipe.variables["max_items"] = {VariableDef::Slider{1.0, 10.0, 0.5, 3.0, "Items", std::nullopt}};
    recipe.variables["strict mode"] = {VariableDef::Checkbox{true, std::nullopt, "Only clear risks"}};
    recipe.params.temperature = 0.3f;
    recipe.params.max_tokens = 4096;
    recipe.params.mode = ExecutionMode::Quality;
    recipe.params.model = "qwen2.5-7b";
    recipe.engine = EngineType::Llm;
    recipe.template_text = "Check this contract:\n\n{{content}}\n";
    recipe.system = "You are careful.\nAnswer in {{meta.language}}.";
    recipe.meta.builtin = true;
    recipe.meta.author = "Ostrel";
    recipe.meta.version = "2.1.0";
    recipe.meta.tags = {"legal", "2024", ""};
    recipe.meta.created = instant("2025-01-15T10:30:00Z");
    recipe.meta.updated = instant("2025-02-01T08:00:00.120Z");
    recipe.ui.icon = "shield";
    recipe.ui.category = "analysis";
    // Reading gives back neither this nor the source path, so the read-back test clears both from
    // the record it expects.
    recipe.broken_reasons = std::vector<std::string>{"Template references undeclared variable 'x'"};
    recipe.source_path = "/never/written.yaml";
    return recipe;
}

TEST(RecipeWrite, GoldenFiles)
{
    const Ostrel least = least_recipe();
    const Ostrel full = full_recipe();
    testing::expect_golden("least.yaml", yaml_of(least));
    // The JSON text gets a line end here so that the golden file closes with one; the YAML text
    // already has its own.
    testing::expect_golden("least.json", ostrel_to_json_text(least) + "\n");
    testing::expect_golden("full.yaml", yaml_of(full));
    testing::expect_golden("full.json", ostrel_to_json_text(full) + "\n");
}

TEST(RecipeWrite, GoldenFilesReadBackAsTheirRecords)
{
    Ostrel full = full_recipe();
    full.broken_reasons.reset(); // never read
    full.source_path.reset();    // set by the file reader, not by the parser
    auto from_yaml = parse_ostrel_yaml(yaml_of(full_recipe()));
    ASSERT_TRUE(from_yaml) << from_yaml.error().message();
    EXPECT_EQ(*from_yaml, full);
    auto page_json = json::parse_strict(ostrel_to_json_text(full_recipe()));
    ASSERT_TRUE(page_json);
    auto from_json = deserialize_ostrel_arg(*page_json);
    ASSERT_TRUE(from_json) << from_json.error().message();
    EXPECT_EQ(*from_json, full);
}

TEST(RecipeWrite, NumbersKeepTheirShortestForm)
{
    Ostrel recipe = least_recipe();
    recipe.params.temperature = 1.0f;
    EXPECT_NE(yaml_of(recipe).find("  temperature: 1.0\n"), std::string::npos);
    EXPECT_NE(ostrel_to_json_text(recipe).find(R"("temperature":1.0,)"), std::string::npos);

    // As a double, 0.3f is about 0.30000001192. Both written forms must show the shortest text
    // that still gives the same float, not the digits of the widened value.
    recipe.params.temperature = 0.3f;
    EXPECT_NE(yaml_of(recipe).find("  temperature: 0.3\n"), std::string::npos);
    EXPECT_NE(ostrel_to_json_text(recipe).find(R"("temperature":0.3,)"), std::string::npos);
    // The schema check sees the 32-bit value itself.
    EXPECT_EQ(ostrel_to_validation_json(recipe)["params"]["temperature"].get<double>(), static_cast<double>(0.3f));

    // YAML can write infinities and NaN, while JSON has no such numbers and gets null. So the
    // values survive the file but not the page JSON, and the reading below uses the YAML alone.
    recipe.params.temperature = std::numeric_limits<float>::infinity();
    recipe.variables["v"] = {VariableDef::Slider{-std::numeric_limits<double>::infinity(), 2.0, 1.0,
                                                 std::numeric_limits<double>::quiet_NaN(), {}, {}}};
    const std::string yaml = yaml_of(recipe);
    EXPECT_NE(yaml.find("  temperature: .inf\n"), std::string::npos) << yaml;
    EXPECT_NE(yaml.find("    min: -.inf\n    max: 2.0\n    step: 1.0\n    default: .nan\n"), std::string::npos)
        << yaml;
    const std::string text = ostrel_to_json_text(recipe);
    EXPECT_NE(text.find(R"("temperature":null,)"), std::string::npos) << text;
    // The closing brace right after the default shows that an unset label and description are left
    // out, not written as null.
    EXPECT_NE(text.find(R"({"type":"slider","min":null,"max":2.0,"step":1.0,"default":null})"), std::string::npos)
        << text;
    EXPECT_TRUE(ostrel_to_validation_json(recipe)["variables"]["v"]["min"].is_null());

    auto read = parse_ostrel_yaml(yaml);
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_TRUE(std::isinf(*read->params.temperature));
    // NaN is unequal to itself, so comparing whole recipes would fail here even after a correct
    // read.
    EXPECT_TRUE(std::isnan(*std::get<VariableDef::Slider>(read->variables.at("v").kind).default_value));
}

TEST(RecipeWrite, InstantsInUtcWithTheFewestFractionDigits)
{
    Ostrel recipe = least_recipe();
    struct Case {
        const char* read;
        const char* written;
    };
    // An offset is taken off to reach UTC: 12:30 at +02:00 becomes 10:30Z. Fractions are written
    // in groups of three digits, so .5 becomes .500 while .000123 keeps six digits.
    const Case cases[] = {
        {"2025-01-15 10:30:00Z", "2025-01-15T10:30:00Z"},
        {"2025-01-15T12:30:00+02:00", "2025-01-15T10:30:00Z"},
        {"2025-01-15T10:30:00.5Z", "2025-01-15T10:30:00.500Z"},
        {"2025-01-15T10:30:00.000123-00:00", "2025-01-15T10:30:00.000123Z"},
        {"2025-01-15t10:30:00.123456789z", "2025-01-15T10:30:00.123456789Z"},
    };
    for (const Case& c : cases) {
        auto read = parse_ostrel_yaml(std::string("id: x\nname: X\ntemplate: t\nmeta:\n  created: ") + c.read + "\n");
        ASSERT_TRUE(read) << c.read << ": " << read.error().message();
        EXPECT_NE(yaml_of(*read).find(std::string("  created: ") + c.written + "\n"), std::string::npos) << c.read;
        EXPECT_EQ(ostrel_to_json(*read)["meta"]["created"], c.written) << c.read;
    }
}

TEST(RecipeWrite, TemplateEndingsSurviveTheFile)
{
    struct Case {
        const char* text;
        const char* written;
    };
    // The mark after the bar records the line ends: none for exactly one, minus for none, plus for
    // more. The 2 gives the indent, because the first line starts with spaces of its own, making
    // four in the file. A space before a line end, or a carriage return, forces the quoted form; a
    // block would turn CR LF into LF.
    const Case cases[] = {
        {"Line one\nLine two\n", "template: |\n  Line one\n  Line two\n"},
        {"Line one\nLine two", "template: |-\n  Line one\n  Line two\n"},
        {"Line one\n\n\n", "template: |+\n  Line one\n\n\n"},
        {"  indented\nnext\n", "template: |2\n    indented\n  next\n"},
        {"trailing space \nnext", "template: \"trailing space \\nnext\"\n"},
        {"windows\r\nline", "template: \"windows\\r\\nline\"\n"},
    };
    for (const Case& c : cases) {
        Ostrel recipe = least_recipe();
        recipe.template_text = c.text;
        const std::string yaml = yaml_of(recipe);
        EXPECT_NE(yaml.find(c.written), std::string::npos) << yaml;
        auto read = parse_ostrel_yaml(yaml);
        ASSERT_TRUE(read) << read.error().message();
        EXPECT_EQ(read->template_text, c.text);
    }
}

} // namespace
} // namespace ostrel
