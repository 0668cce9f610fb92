// Generated recipes written in each form and read back are the same recipes.

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "ostrels/ostrel_read.hpp"
#include "ostrels/ostrel_write.hpp"
#include "util/json/json_parse.hpp"

namespace ostrel {
namespace {

// A recipe follows from its seed within one build, so a failing seed named in a test message can
// be run again alone. All draws share one engine, so adding, removing or moving a draw changes
// what the later members get for the same seed.
class RecipeGenerator {
public:
    explicit RecipeGenerator(unsigned seed) : m_random(seed) {}

    Ostrel recipe()
    {
        Ostrel recipe;
        recipe.id = text();
        recipe.name = text();
        recipe.description = text();
        // The cast covers the values 0 to 5. An enumerator with the value 6 would not be drawn
        // until this bound is raised.
        recipe.output.type = static_cast<OutputType>(pick(6));
        if (pick(3) == 0)
            recipe.output.schema = schema();
        recipe.output.missing_clauses = pick(2) == 0;
        // Half of the recipes have no batch, a quarter have a default one and a quarter name
        // Definitions, so an absent batch must stay distinct from a default one.
        if (pick(2) == 0)
            recipe.batch = pick(2) == 0 ? BatchConfig{} : BatchConfig{SharedContext::Definitions};
        // Keys come from the same short list as other texts, so two draws can give one key; the
        // later definition then replaces the earlier and the map holds fewer than the count drawn.
        for (int count = pick(5); count > 0; --count)
            recipe.variables.insert_or_assign(text(), variable());
        if (pick(2) == 0)
            recipe.params.temperature = std::uniform_real_distribution<float>(0.0f, 2.0f)(m_random);
        // The default bounds span the whole 32-bit range, up to 4294967295, so a reader that went
        // through a signed 32-bit number would fail here.
        if (pick(2) == 0)
            recipe.params.max_tokens = std::uniform_int_distribution<std::uint32_t>()(m_random);
        recipe.params.mode = static_cast<ExecutionMode>(pick(2));
        recipe.params.model = maybe_text();
        recipe.engine = static_cast<EngineType>(pick(2));
        recipe.template_text = text();
        recipe.system = maybe_text();
        recipe.meta.builtin = pick(2) == 0;
        recipe.meta.author = text();
        recipe.meta.version = text();
        for (int count = pick(3); count > 0; --count)
            recipe.meta.tags.push_back(text());
        recipe.meta.created = time();
        recipe.meta.updated = time();
        recipe.ui.icon = maybe_text();
        recipe.ui.category = maybe_text();
        return recipe;
    }

private:
    // The distribution includes both ends, hence the minus one: pick(6) gives 0 to 5. The bound
    // must be at least 1.
    int pick(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(m_random); }

    std::string text()
    {
        // Many of these would change meaning as bare YAML: read as null, a boolean, a number, a
        // comment, a list or a document mark, or stripped of outer spaces and line ends.
        static const char* const kAwkward[] = {
            "",       "~",        "true",         "1.0",   "null",     " leading",   "trailing ", "#",     "a # b",
            ": ",     "key: v",   "- item",       "line\n", "two\nlines", "end\n\n",  "\n",        "\nstart",
            "tab\t",  "é ü 中文", "emoji \xF0\x9F\x98\x80", "'q'", "\"dq\"", "{{content}}", "2024", "0x1F", "---",
            "...",    "[a]",      "yes",          "-.inf", "cr\rlf",   "ok",         "@at",
        };
        std::string value = kAwkward[pick(static_cast<int>(std::size(kAwkward)))];
        // Joining two entries gives mixtures the list lacks, such as "line\n" followed by "---",
        // which puts a document mark at the start of a line inside a text.
        if (pick(3) == 0)
            value += kAwkward[pick(static_cast<int>(std::size(kAwkward)))];
        return value;
    }

    // The text drawn may itself be empty, so both forms must keep an unset member apart from one
    // set to "".
    std::optional<std::string> maybe_text()
    {
        if (pick(2) == 0)
            return std::nullopt;
        return text();
    }

    std::optional<double> maybe_number()
    {
        if (pick(2) == 0)
            return std::nullopt;
        return number();
    }

    // Each result is finite. NaN would fail the equality check even if read back correctly, and
    // JSON has no form for infinity. Case 2 scales by powers from -100 to 99 to reach very small
    // and very large magnitudes.
    double number()
    {
        switch (pick(4)) {
        case 0: return static_cast<double>(pick(100));
        case 1: return std::uniform_real_distribution<double>(-1e6, 1e6)(m_random);
        case 2: return std::ldexp(std::uniform_real_distribution<double>(1.0, 2.0)(m_random), pick(200) - 100);
        default: return -0.5;
        }
    }

    VariableDef variable()
    {
        switch (pick(4)) {
        case 0: return {VariableDef::Text{maybe_text(), maybe_text(), maybe_text(), maybe_text()}};
        case 1: {
            VariableDef::Select select;
            for (int count = pick(4); count > 0; --count)
                select.options.push_back(text());
            select.default_value = maybe_text();
            select.label = maybe_text();
            select.description = maybe_text();
            return {select};
        }
        // The bounds are drawn independently, so the minimum may exceed the maximum and the step
        // may be zero or negative; the readers must return such sliders as they stand.
        case 2: return {VariableDef::Slider{number(), number(), number(), maybe_number(), maybe_text(), maybe_text()}};
        default: return {VariableDef::Checkbox{pick(2) == 0, maybe_text(), maybe_text()}};
        }
    }

    nlohmann::json schema()
    {
        nlohmann::json value = nlohmann::json::object();
        value[text()] = text();
        value["n"] = pick(1000) - 500;
        value["f"] = number();
        value["list"] = {text(), true, nullptr};
        value["nested"] = {{text(), nlohmann::json::object()}};
        return value;
    }

    UtcTime time()
    {
        const auto seconds = std::chrono::seconds(std::uniform_int_distribution<std::int64_t>(0, 4'000'000'000)(m_random));
        // These need no fraction, three, six and nine digits, one for each length in which the
        // writer prints a fraction.
        const long long fractions[] = {0, 120'000'000, 123'456'000, 123'456'789};
        return UtcTime(seconds) + std::chrono::nanoseconds(fractions[pick(4)]);
    }

    std::mt19937 m_random;
};

TEST(RecipeRoundTrip, YamlFormReadsBackAsTheSameRecipe)
{
    for (unsigned seed = 1; seed <= 400; ++seed) {
        const Ostrel original = RecipeGenerator(seed).recipe();
        auto yaml = ostrel_to_yaml(original);
        ASSERT_TRUE(yaml) << "seed " << seed << ": " << yaml.error().message();
        ASSERT_TRUE(yaml->ends_with("\n") && !yaml->starts_with("---")) << *yaml;
        auto read = parse_ostrel_yaml(*yaml);
        ASSERT_TRUE(read) << "seed " << seed << ": " << read.error().message() << "\n" << *yaml;
        ASSERT_EQ(*read, original) << "seed " << seed << "\n" << *yaml;
    }
}

// This goes through the text and the strict parser rather than comparing JSON values, so escaping
// and number printing are tested too. The seeds match those of the YAML test, so both forms face
// the same recipes.
TEST(RecipeRoundTrip, PageJsonReadsBackAsTheSameRecipe)
{
    for (unsigned seed = 1; seed <= 400; ++seed) {
        const Ostrel original = RecipeGenerator(seed).recipe();
        const std::string text = ostrel_to_json_text(original);
        auto value = json::parse_strict(text);
        ASSERT_TRUE(value) << "seed " << seed << ": " << value.error().message() << "\n" << text;
        auto read = deserialize_ostrel_arg(*value);
        ASSERT_TRUE(read) << "seed " << seed << ": " << read.error().message() << "\n" << text;
        ASSERT_EQ(*read, original) << "seed " << seed << "\n" << text;
    }
}

} // namespace
} // namespace ostrel
