/*
 * Pins down how a recipe is read from its two sources, a JSON argument through
 * `deserialize_ostrel_arg` and YAML text through `parse_ostrel_yaml`: the exact refusal messages,
 * the defaults and what is let through. The refusals are tables, where a helper runs the reader
 * and returns the message as a string to compare. JSON refusals carry just the message, while YAML
 * ones may add the member's path in front and the line and column behind. YAML is also looser
 * about the recipe's text members, which take numbers and booleans that JSON refuses.
 */
#include <string>

#include <gtest/gtest.h>

#include "ostrels/ostrel_read.hpp"
#include "ostrels/ostrel_write.hpp"
#include "util/json/json_parse.hpp"

namespace ostrel {
namespace {

// A text that does not parse records a test failure and yields a null value, so the caller goes on
// without touching an absent result. With `LastWins` a repeated key does not stop the parse.
nlohmann::ordered_json json_value(const std::string& text)
{
    auto value = json::parse_strict_ordered(text, json::DuplicateKeys::LastWins);
    EXPECT_TRUE(value) << text << ": " << value.error().message();
    return value ? *value : nlohmann::ordered_json();
}

// The least recipe with `members` added in front ("" for none): `members` wins where it names
// the same key, since a later key would be a duplicate.
std::string recipe_json(const std::string& members)
{
    // For `"id":5` the loop finds `"id"` and adds the other two, giving
    // `{"id":5,"name":"X","template":"t"}`. For an empty `members` the text is still just `{`, one
    // character long, so the first addition gets no comma.
    std::string text = "{" + members;
    for (const char* required : {R"("id":"x")", R"("name":"X")", R"("template":"t")"}) {
        // The key is cut with its quotes, so `"Id"` does not count as `"id"`. The search runs over
        // the whole text, nested objects included: `members` must not use one of these keys deeper
        // down unless it also gives it at the top.
        const std::string key = std::string(required).substr(0, std::string(required).find(':'));
        if (members.find(key) == std::string::npos)
            text += (text.size() > 1 ? "," : "") + std::string(required);
    }
    return text + "}";
}

// An argument that is accepted comes back as a fixed phrase, so its row fails with a readable
// difference and `error()` is not called on a success.
std::string refusal_of(const std::string& argument)
{
    auto read = deserialize_ostrel_arg(json_value(argument));
    if (read)
        return "(read without refusal)";
    return read.error().message();
}

TEST(RecipeRead, PageArgumentRefusals)
{
    struct Case {
        std::string argument;
        std::string message;
    };
    // The order of the words is part of the message, so a reordering in the reader shows up here.
    const std::string kVariantsOfOutput =
        "one of `text`, `traffic_light`, `annotations`, `json`, `list`, `playbook_verdicts`";
    const std::string kKinds = "one of `text`, `select`, `slider`, `checkbox`";
    // Whole-number members check the kind before the range: 1.5 is a wrong type for a u32, while
    // -1 and 4294967296, one above the largest u32, are wrong values. A variable may also be an
    // array, its kind first and its members after. For a short array the length reported is not
    // the count given: `["slider",1,3]` has two members but says 3, and `["checkbox"]` has none
    // but says 1, which fits a slider's step and a checkbox's default being filled in when absent.
    // For a long array it is the count after the kind.
    const Case cases[] = {
        // The record and its required members.
        {R"([])", "invalid type: sequence, expected struct Ostrel"},
        {R"({"name":"X","template":"t"})", "missing field `id`"},
        {R"({"id":"x","description":"d","output":{"type":"list"},"variables":{},"params":{},"engine":"llm",)"
         R"("template":"t","system":"s","meta":{},"ui":{}})",
         "missing field `name`"},
        {R"({"id":"x","name":"X"})", "missing field `template`"},
        {recipe_json(R"("id":5)"), "invalid type: integer `5`, expected a string"},
        {recipe_json(R"("id":null)"), "invalid type: null, expected a string"},
        {recipe_json(R"("description":null)"), "invalid type: null, expected a string"},
        {recipe_json(R"("system":5)"), "invalid type: integer `5`, expected a string"},
        // Words of the enumerations, byte for byte.
        {recipe_json(R"("params":{"mode":"Fast"})"), "unknown variant `Fast`, expected `fast` or `quality`"},
        {recipe_json(R"("engine":"SQL")"), "unknown variant `SQL`, expected `llm` or `sql`"},
        {recipe_json(R"("output":{"type":"Text"})"), "unknown variant `Text`, expected " + kVariantsOfOutput},
        {recipe_json(R"("output":{"type":"traffic-light"})"),
         "unknown variant `traffic-light`, expected " + kVariantsOfOutput},
        {recipe_json(R"("batch":{"shared_context":"terms"})"), "unknown variant `terms`, expected `definitions`"},
        // Sub-records and their members.
        {recipe_json(R"("output":null)"), "invalid type: null, expected struct OutputConfig"},
        {recipe_json(R"("output":{"missing_clauses":"yes"})"), "invalid type: string \"yes\", expected a boolean"},
        {recipe_json(R"("batch":5)"), "invalid type: integer `5`, expected struct BatchConfig"},
        {recipe_json(R"("params":{"max_tokens":1.5})"), "invalid type: floating point `1.5`, expected u32"},
        {recipe_json(R"("params":{"max_tokens":-1})"), "invalid value: integer `-1`, expected u32"},
        {recipe_json(R"("params":{"max_tokens":4294967296})"), "invalid value: integer `4294967296`, expected u32"},
        {recipe_json(R"("params":{"temperature":"0.3"})"), "invalid type: string \"0.3\", expected f32"},
        {recipe_json(R"("params":{"mode":null})"), "invalid type: null, expected a string"},
        {recipe_json(R"("meta":{"builtin":"true"})"), "invalid type: string \"true\", expected a boolean"},
        {recipe_json(R"("meta":{"tags":"a"})"), "invalid type: string \"a\", expected a sequence"},
        {recipe_json(R"("meta":{"tags":[1]})"), "invalid type: integer `1`, expected a string"},
        {recipe_json(R"("meta":{"created":"2025-01-15"})"), "premature end of input"},
        {recipe_json(R"("meta":{"created":"2025-01-15T10:30:00"})"), "premature end of input"},
        {recipe_json(R"("meta":{"updated":"2025-01-15T10:30:00 UTC"})"), "input contains invalid characters"},
        {recipe_json(R"("meta":{"updated":"2025-13-15T10:30:00Z"})"), "input is out of range"},
        {recipe_json(R"("meta":{"created":5})"),
         "invalid type: integer `5`, expected an RFC 3339 formatted date and time string"},
        {recipe_json(R"("ui":[])"), "invalid type: sequence, expected struct OstrelUI"},
        // Variables: messages A to F.
        {recipe_json(R"("variables":[])"), "invalid type: sequence, expected a map"},
        {recipe_json(R"("variables":{"v":5})"), "invalid type: integer `5`, expected internally tagged enum VariableDef"},
        {recipe_json(R"("variables":{"v":"text"})"),
         "invalid type: string \"text\", expected internally tagged enum VariableDef"},
        {recipe_json(R"("variables":{"v":{}})"), "missing field `type`"},
        {recipe_json(R"("variables":{"v":{"label":"L"}})"), "missing field `type`"},
        {recipe_json(R"("variables":{"v":{"type":"Text"}})"), "unknown variant `Text`, expected " + kKinds},
        {recipe_json(R"("variables":{"v":{"type":"select"}})"), "missing field `options`"},
        {recipe_json(R"("variables":{"v":{"type":"slider"}})"), "missing field `min`"},
        {recipe_json(R"("variables":{"v":{"type":"slider","min":1}})"), "missing field `max`"},
        {recipe_json(R"("variables":{"v":{"type":"text","default":5}})"), "invalid type: integer `5`, expected a string"},
        {recipe_json(R"("variables":{"v":{"type":"select","options":"a"}})"),
         "invalid type: string \"a\", expected a sequence"},
        {recipe_json(R"("variables":{"v":{"type":"select","options":[1]}})"),
         "invalid type: integer `1`, expected a string"},
        {recipe_json(R"("variables":{"v":{"type":"slider","min":"1","max":3}})"),
         "invalid type: string \"1\", expected f64"},
        {recipe_json(R"("variables":{"v":{"type":"slider","min":1,"max":3,"step":null}})"),
         "invalid type: null, expected f64"},
        {recipe_json(R"("variables":{"v":{"type":"checkbox","default":null}})"),
         "invalid type: null, expected a boolean"},
        {recipe_json(R"("variables":{"v":{"type":"checkbox","default":"yes"}})"),
         "invalid type: string \"yes\", expected a boolean"},
        {recipe_json(R"("variables":{"v":[]})"), "missing field `type`"},
        {recipe_json(R"("variables":{"v":["Select"]})"), "unknown variant `Select`, expected " + kKinds},
        {recipe_json(R"("variables":{"v":["text"]})"),
         "invalid length 0, expected struct variant VariableDef::Text with 4 elements"},
        {recipe_json(R"("variables":{"v":["select",["a"],null]})"),
         "invalid length 2, expected struct variant VariableDef::Select with 4 elements"},
        {recipe_json(R"("variables":{"v":["slider",1]})"),
         "invalid length 1, expected struct variant VariableDef::Slider with 6 elements"},
        {recipe_json(R"("variables":{"v":["slider",1,3]})"),
         "invalid length 3, expected struct variant VariableDef::Slider with 6 elements"},
        {recipe_json(R"("variables":{"v":["checkbox"]})"),
         "invalid length 1, expected struct variant VariableDef::Checkbox with 3 elements"},
        {recipe_json(R"("variables":{"v":["text",null,null,null,null,"extra"]})"),
         "invalid length 5, expected 4 elements in sequence"},
        {recipe_json(R"("variables":{"v":["checkbox",true,null,null,1,2]})"),
         "invalid length 5, expected 3 elements in sequence"},
    };
    // The argument is printed with a mismatch because several rows share one message and could not
    // be told apart by it.
    for (const Case& c : cases)
        EXPECT_EQ(refusal_of(c.argument), c.message) << c.argument;
}

TEST(RecipeRead, LeastArgumentTakesEveryDefault)
{
    // The two readings bracket the call, so the times the reader takes from the clock can be
    // bounded without a fixed clock: `before`, `created`, `updated` and `after` must stand in that
    // order, equal neighbours allowed.
    const UtcTime before = now_utc();
    auto recipe = deserialize_ostrel_arg(json_value(R"({"id":"x","name":"X","template":"t"})"));
    const UtcTime after = now_utc();
    ASSERT_TRUE(recipe) << recipe.error().message();
    EXPECT_EQ(recipe->description, "");
    // Absent sub-records equal value-initialised ones, whereas absent optional members stay empty.
    // `batch` is of the second sort, so no batch can be told from a batch with nothing in it.
    EXPECT_EQ(recipe->output, OutputConfig{});
    EXPECT_FALSE(recipe->batch);
    EXPECT_TRUE(recipe->variables.empty());
    EXPECT_EQ(recipe->params, LLMParams{});
    EXPECT_EQ(recipe->engine, EngineType::Llm);
    EXPECT_FALSE(recipe->system);
    EXPECT_FALSE(recipe->meta.builtin);
    EXPECT_EQ(recipe->meta.author, "user");
    EXPECT_EQ(recipe->meta.version, "1.0.0");
    EXPECT_TRUE(recipe->meta.tags.empty());
    // Each absent instant is read from the clock on its own, `created` first.
    EXPECT_LE(recipe->meta.created, recipe->meta.updated);
    EXPECT_GE(recipe->meta.created, before);
    EXPECT_LE(recipe->meta.updated, after);
    EXPECT_EQ(recipe->ui, OstrelUI{});
    EXPECT_FALSE(recipe->broken_reasons);
    EXPECT_FALSE(recipe->source_path);
}

TEST(RecipeRead, LenientWhereTheRecordIs)
{
    // Unknown keys at every level, `broken_reasons` among them; null optional members; values the
    // schema refuses but the reader takes; a partial `meta`; instants with offsets.
    auto recipe = deserialize_ostrel_arg(json_value(recipe_json(
        R"("Id":"ignored","broken_reasons":["old"],"output":{"type":"list","extra":1},"batch":{"other":2},)"
        R"("params":{"temperature":2.5,"max_tokens":0,"mode":"quality","model":null,"topP":1},"system":null,)"
        R"("meta":{"builtin":true,"created":"2025-01-15 10:30:00Z","updated":"2025-01-15T12:30:00.5+02:00","x":{}},)"
        R"("ui":{"icon":null,"category":"anything"},)"
        R"("variables":{"a":{"label":"L","type":"checkbox","colour":"red"},"b":{"type":"slider","min":1,"max":3},)"
        R"("c":["select",[],null,null,null],"d":["slider",0,10,1,null,"Level","Help"],"e":{"type":"text","default":null}})")));
    ASSERT_TRUE(recipe) << recipe.error().message();
    // The list given in the argument is dropped without a refusal, so a recipe cannot be marked as
    // broken from there.
    EXPECT_FALSE(recipe->broken_reasons);
    EXPECT_EQ(recipe->output.type, OutputType::List);
    // An object with only an unknown key is still a batch, present but without a shared context.
    ASSERT_TRUE(recipe->batch);
    EXPECT_FALSE(recipe->batch->shared_context);
    // 2.5 is exact in binary floating point, so the comparison needs no tolerance.
    EXPECT_EQ(recipe->params.temperature, 2.5f);
    EXPECT_EQ(recipe->params.max_tokens, 0u);
    EXPECT_EQ(recipe->params.mode, ExecutionMode::Quality);
    EXPECT_FALSE(recipe->params.model);
    EXPECT_FALSE(recipe->system);
    EXPECT_TRUE(recipe->meta.builtin);
    EXPECT_EQ(recipe->meta.author, "user");
    // A space in place of the `T` is accepted, and a whole second prints without a fraction.
    EXPECT_EQ(format_rfc3339(recipe->meta.created, UtcSuffix::Z), "2025-01-15T10:30:00Z");
    // 12:30:00.5 at +02:00 is 10:30:00.5 in UTC, and the half second prints as three digits.
    EXPECT_EQ(format_rfc3339(recipe->meta.updated, UtcSuffix::Z), "2025-01-15T10:30:00.500Z");
    EXPECT_EQ(recipe->ui.category, "anything");

    // `label` comes before `type` in the source, so the kind has to be found wherever it stands in
    // the object. The value that was not given becomes false.
    EXPECT_EQ(recipe->variables.at("a"), (VariableDef{VariableDef::Checkbox{false, "L", std::nullopt}}));
    // No step was given, and it becomes 1.
    EXPECT_EQ(recipe->variables.at("b"), (VariableDef{VariableDef::Slider{1.0, 3.0, 1.0, {}, {}, {}}}));
    EXPECT_EQ(recipe->variables.at("c"), (VariableDef{VariableDef::Select{}}));
    // After the kind, the array follows the member order of the struct: 0, 10 and 1 are min, max
    // and step, the null leaves the fourth member empty, and the two texts fill the last two.
    EXPECT_EQ(recipe->variables.at("d"), (VariableDef{VariableDef::Slider{0.0, 10.0, 1.0, {}, "Level", "Help"}}));
    EXPECT_EQ(recipe->variables.at("e"), (VariableDef{VariableDef::Text{}}));
}

TEST(RecipeRead, OutputTypeGivenAlone)
{
    // `std::type_identity` carries the wanted type as an argument, so an `OutputType` can be
    // decoded without a recipe around it, and it refuses with the same words as inside one.
    EXPECT_EQ(decode_json(nlohmann::ordered_json("playbook_verdicts"), std::type_identity<OutputType>{}).value(),
              OutputType::PlaybookVerdicts);
    EXPECT_EQ(decode_json(nlohmann::ordered_json("List"), std::type_identity<OutputType>{}).error().message(),
              "unknown variant `List`, expected one of `text`, `traffic_light`, `annotations`, `json`, `list`, "
              "`playbook_verdicts`");
}

// The YAML twin of `refusal_of`. The text goes straight to the reader, so syntax errors, such as
// an unclosed quote, are among the messages it can return.
std::string yaml_refusal_of(const std::string& text)
{
    auto read = parse_ostrel_yaml(text);
    if (read)
        return "(read without refusal)";
    return read.error().message();
}

TEST(RecipeRead, RecipeFileRefusalsNameThePathAndPlace)
{
    struct Case {
        std::string text;
        std::string message;
    };
    const std::string kLeast = "id: x\nname: X\ntemplate: t\n";
    // A refused value is named by its path, with dots for members and a zero-based index for
    // lists: in `tags: [a, [b]]` that is `meta.tags[1]`, column 13. A repeated member is placed at
    // its second key, and `name: [a]` shows that the repeat is reported rather than the wrong type
    // of its value. An absent member has no place of its own: `type` is reported where the
    // variable's mapping starts, and `template` without any place.
    const Case cases[] = {
        {"", "EOF while parsing a value"},
        {"# only a comment\n", "EOF while parsing a value"},
        {kLeast + "---\nid: y\n", "deserializing from YAML containing more than one document is not supported"},
        {"id: x\nname: X\n", "missing field `template`"},
        {"- id\n", "invalid type: sequence, expected struct Ostrel"},
        {kLeast + "id: y\n", "duplicate field `id` at line 4 column 1"},
        {kLeast + "name: [a]\n", "duplicate field `name` at line 4 column 1"},
        {kLeast + "params:\n  mode: Fast\n",
         "params.mode: unknown variant `Fast`, expected `fast` or `quality` at line 5 column 9"},
        {kLeast + "params:\n  max_tokens: 1.5\n",
         "params.max_tokens: invalid type: floating point `1.5`, expected u32 at line 5 column 15"},
        {kLeast + "meta:\n  created: 2025-01-15\n", "meta.created: premature end of input at line 5 column 12"},
        {kLeast + "meta:\n  tags: [a, [b]]\n",
         "meta.tags[1]: invalid type: sequence, expected a string at line 5 column 13"},
        {kLeast + "variables:\n  v:\n    type: text\n    default: 5\n",
         "variables.v.default: invalid type: integer `5`, expected a string at line 7 column 14"},
        {kLeast + "variables:\n  v:\n    type: select\n    options: [1, two]\n",
         "variables.v.options[0]: invalid type: integer `1`, expected a string at line 7 column 15"},
        {kLeast + "variables:\n  v:\n    type: slider\n    min: '1'\n    max: 3\n",
         "variables.v.min: invalid type: string \"1\", expected f64 at line 7 column 10"},
        {kLeast + "variables:\n  v:\n    label: L\n", "variables.v: missing field `type` at line 6 column 5"},
        {kLeast + "variables:\n  v:\n    type: text\n    type: select\n",
         "variables.v: duplicate field `type` at line 7 column 5"},
        {kLeast + "variables:\n  v:\n    type: text\n    label: a\n    label: b\n",
         "variables.v: duplicate field `label` at line 8 column 5"},
        {kLeast + "variables:\n  v: [slider, 1]\n",
         "variables.v: invalid length 1, expected struct variant VariableDef::Slider with 6 elements at line 5 column 6"},
        {kLeast + "output:\n  type: json\n  schema: {a: !local 1}\n",
         "output.schema: untagged and internally tagged enums do not support enum input at line 6 column 15"},
        {"id: x\nname: 'X\n", "found unexpected end of stream at line 3 column 1, while scanning a quoted scalar at line 2 column 7"},
    };
    // The source text is printed because the line and column in a message can only be checked
    // against it.
    for (const Case& c : cases)
        EXPECT_EQ(yaml_refusal_of(c.text), c.message) << c.text;
}

TEST(RecipeRead, RecipeFileTextMembersTakeAnyScalar)
{
    // Text members of the recipe and its `meta` take the scalar as written: `2024` stays `2024`,
    // and `1.0` keeps its zero. This does not reach into the variables, where an integer `default`
    // for a text is refused.
    auto recipe = parse_ostrel_yaml("id: 2024\nname: true\ntemplate: |\n  Hello\ndescription: 1.0\n"
                                    "meta:\n  version: 1.0\n  tags: [7, yes]\n"
                                    "variables:\n  v: {type: text, default: a}\n  v: {type: checkbox}\n"
                                    "output: {type: json, schema: {type: object, n: 1, f: 1.5}}\nbatch:\nui:\n");
    ASSERT_TRUE(recipe) << recipe.error().message();
    EXPECT_EQ(recipe->id, "2024");
    EXPECT_EQ(recipe->name, "true");
    // The block scalar loses its indentation and keeps its final line break.
    EXPECT_EQ(recipe->template_text, "Hello\n");
    EXPECT_EQ(recipe->description, "1.0");
    EXPECT_EQ(recipe->meta.version, "1.0");
    EXPECT_EQ(recipe->meta.tags, (std::vector<std::string>{"7", "yes"}));
    // The later definition of one name wins.
    ASSERT_EQ(recipe->variables.size(), 1u);
    // Names under `variables` are keys of a map, so a repeat replaces the earlier entry whole,
    // even with another kind. A repeated member of the recipe or of one variable is refused
    // instead.
    EXPECT_EQ(recipe->variables.at("v"), (VariableDef{VariableDef::Checkbox{}}));
    // Inside `schema` scalars keep their own kinds: 1 and 1.5 arrive as numbers, not as the
    // strings that the text members would make of them.
    EXPECT_EQ(recipe->output.schema, (nlohmann::json{{"type", "object"}, {"n", 1}, {"f", 1.5}}));
    // `batch:` and `ui:` with nothing after them are YAML nulls: the first stays empty and the
    // second takes its defaults.
    EXPECT_FALSE(recipe->batch);
    EXPECT_EQ(recipe->ui, OstrelUI{});
}

} // namespace
} // namespace ostrel
