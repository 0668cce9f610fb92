/*
 * Runs short YAML texts through hand-written record readers and checks the values or the exact
 * error messages that come out. A reader opens a mapping with a list of field names, then loops
 * over next() and switches on the position of each key in that list. read_config hands nested
 * values to read_editor and read_root, and an error inside them comes back with its path in front,
 * such as editor.font_size or roots[0]. The same readers serve two entries: read_text decodes
 * straight from text, while decode_tree walks a tree that parse built first. The two judge some
 * scalars differently, and the tests pin down both behaviours.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "util/yaml/yaml.hpp"

namespace ostrel::yaml {
namespace {

// A record shaped like the settings file, read the way the record readers of the system read.
struct Root {
    // The one field without a usable default: read_root fails when its key is missing, while a
    // missing indexing stays false.
    std::string path;
    bool indexing = false;
};

struct Editor {
    std::string theme = "system";
    std::uint32_t font_size = 16;
    // Stays empty when the key is absent and also for a plain ~; a quoted '~' is the text "~".
    std::optional<std::string> note;
};

struct Config {
    bool enabled = true;
    std::size_t model = 0; // index into kModels
    Editor editor;
    std::vector<Root> roots;
    // Keeps a value of whatever shape, which lets the nesting test put deep lists under a known
    // field.
    std::optional<Node> extra;
};

// Config::model stores the position in this list, so open_a_i reads as 1. The refusal message for
// an unknown variant names the entries in this order too.
constexpr std::string_view kModels[] = {"local", "open_a_i"};
// The case labels in the readers are positions in these arrays, and so is the argument of
// require(). Reordering the names without the labels would put values into the wrong members.
constexpr std::string_view kRootFields[] = {"path", "indexing"};
constexpr std::string_view kEditorFields[] = {"theme", "font_size", "note"};
constexpr std::string_view kConfigFields[] = {"enabled", "model", "editor", "roots", "extra"};

Result<Root> read_root(const Cursor& at)
{
    auto map = OSTREL_TRY(at.read_map("struct Root", kRootFields));
    Root root;
    // An empty optional from next() marks the end of the mapping and ends the loop. The reader
    // keeps no list of keys it has seen: a repeated known key comes back from the map as an error.
    while (auto field = OSTREL_TRY(map.next())) {
        switch (field->index) {
        case 0: root.path = OSTREL_TRY(field->value.read_string()); break;
        case 1: root.indexing = OSTREL_TRY(field->value.read_bool()); break;
        // Keys that kRootFields does not name end up here, and passing over their values is what
        // makes extra keys acceptable.
        default: OSTREL_TRY_VOID(field->value.skip());
        }
    }
    // Must follow the loop, because a key may stand anywhere in the mapping. 0 is the position of
    // path in kRootFields.
    OSTREL_TRY_VOID(map.require(0));
    return root;
}

Result<Editor> read_editor(const Cursor& at)
{
    auto map = OSTREL_TRY(at.read_map("struct Editor", kEditorFields));
    Editor editor;
    while (auto field = OSTREL_TRY(map.next())) {
        switch (field->index) {
        case 0: editor.theme = OSTREL_TRY(field->value.read_string()); break;
        case 1: editor.font_size = OSTREL_TRY(field->value.read_u32()); break;
        // The member function given here reads the text when there is one; a null leaves the
        // optional empty.
        case 2: editor.note = OSTREL_TRY(field->value.read_optional(&Cursor::read_string)); break;
        default: OSTREL_TRY_VOID(field->value.skip());
        }
    }
    return editor;
}

Result<Config> read_config(const Cursor& at)
{
    auto map = OSTREL_TRY(at.read_map("struct Config", kConfigFields));
    Config config;
    while (auto field = OSTREL_TRY(map.next())) {
        switch (field->index) {
        case 0: config.enabled = OSTREL_TRY(field->value.read_bool()); break;
        // Yields the position of the name in kModels, for a plain scalar as well as for a tag such
        // as !open_a_i.
        case 1: config.model = OSTREL_TRY(field->value.read_variant(kModels)); break;
        case 2: config.editor = OSTREL_TRY(read_editor(field->value)); break;
        // Items are appended in text order, and the first item that fails ends the whole read with
        // its error.
        case 3: {
            auto list = OSTREL_TRY(field->value.read_sequence());
            while (auto item = OSTREL_TRY(list.next()))
                config.roots.push_back(OSTREL_TRY(read_root(*item)));
            break;
        }
        case 4: config.extra = OSTREL_TRY(field->value.read_value()); break;
        default: OSTREL_TRY_VOID(field->value.skip());
        }
    }
    return config;
}

// ReadEmpty turns a text without any document into a Config with its defaults; without that
// argument decode refuses such a text.
Result<Config> read_text(std::string_view text) { return decode(text, read_config, EmptyText::ReadEmpty); }

TEST(YamlReader, ReadsARecord)
{
    auto config = read_text("enabled: False\nmodel: 'open_a_i'\neditor:\n  theme: 42\n  font_size: 18\n"
                            "roots:\n- path: ~/docs\n  indexing: true\n- path: /srv/notes\nunknown: {deep: [1, 2]}\n");
    ASSERT_TRUE(config) << config.error().message();
    EXPECT_FALSE(config->enabled);
    EXPECT_EQ(config->model, 1u);
    // A plain 42 would be an integer elsewhere, but a text field read straight from text keeps the
    // characters as written.
    EXPECT_EQ(config->editor.theme, "42");
    EXPECT_EQ(config->editor.font_size, 18u);
    ASSERT_EQ(config->roots.size(), 2u);
    EXPECT_EQ(config->roots[0].path, "~/docs");
    EXPECT_TRUE(config->roots[0].indexing);
    EXPECT_FALSE(config->roots[1].indexing);
}

TEST(YamlReader, TextModeValues)
{
    struct Case {
        const char* text;
        const char* theme;
    };
    // A text field takes any scalar as written.
    const Case cases[] = {
        {"editor:\n  theme: ~\n", "~"},
        {"editor:\n  theme:\n", ""},
        {"editor:\n  theme: 'null'\n", "null"},
        {"editor:\n  theme: 1.50\n", "1.50"},
        {"editor:\n  theme: !custom dark\n", "dark"},
    };
    for (const Case& c : cases) {
        auto config = read_text(c.text);
        ASSERT_TRUE(config) << c.text << config.error().message();
        EXPECT_EQ(config->editor.theme, c.theme) << c.text;
    }
    EXPECT_FALSE(read_text("editor:\n  note: ~\n")->editor.note.has_value());
    // An empty optional never equals "~", so this also proves that the quoted form is not taken as
    // null.
    EXPECT_EQ(read_text("editor:\n  note: '~'\n")->editor.note, "~");
    EXPECT_EQ(read_text("model: !open_a_i\n")->model, 1u);
    // An empty value is an empty record or list; the defaults stay.
    auto empty = read_text("editor:\nroots:\n");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->editor.font_size, 16u);
    EXPECT_TRUE(empty->roots.empty());
}

TEST(YamlReader, RefusalTexts)
{
    struct Case {
        const char* text;
        const char* error;
    };
    // A refusal inside a field starts with the path of that field and ends with the place of the
    // value. In "enabled: yes" the value starts at column 10; with nothing after the colon, the
    // place is column 9, right behind it. A missing field is reported where its record starts.
    // 4294967296 is one more than a u32 can hold, so it is an invalid value, whereas 1.5 is
    // already the wrong type. "editor: ~" is refused although "editor:" with nothing after it is
    // an empty record.
    const Case cases[] = {
        {"~\n", "invalid type: unit value, expected struct Config"},
        {"- a\n", "invalid type: sequence, expected struct Config"},
        {"enabled: yes\n", "enabled: invalid type: string \"yes\", expected a boolean at line 1 column 10"},
        {"enabled: 'true'\n", "enabled: invalid type: string \"true\", expected a boolean at line 1 column 10"},
        {"enabled:\n", "enabled: invalid type: unit value, expected a boolean at line 1 column 9"},
        {"enabled: 1\n", "enabled: invalid type: integer `1`, expected a boolean at line 1 column 10"},
        {"model: OpenAI\n", "model: unknown variant `OpenAI`, expected `local` or `open_a_i` at line 1 column 8"},
        {"model:\n", "model: unknown variant ``, expected `local` or `open_a_i` at line 1 column 7"},
        {"model: {local: 1}\n", "model: invalid type: map, expected a YAML tag starting with '!' at line 1 column 8"},
        {"editor: ~\n", "editor: invalid type: unit value, expected struct Editor at line 1 column 9"},
        {"editor: big\n", "editor: invalid type: string \"big\", expected struct Editor at line 1 column 9"},
        {"editor:\n  font_size: 4294967296\n",
         "editor.font_size: invalid value: integer `4294967296`, expected u32 at line 2 column 14"},
        {"editor:\n  font_size: -1\n", "editor.font_size: invalid value: integer `-1`, expected u32 at line 2 column 14"},
        {"editor:\n  font_size: 1.5\n",
         "editor.font_size: invalid type: floating point `1.5`, expected u32 at line 2 column 14"},
        {"editor:\n  font_size: '18'\n", "editor.font_size: invalid type: string \"18\", expected u32 at line 2 column 14"},
        {"editor:\n  theme: [dark]\n", "editor.theme: invalid type: sequence, expected a string at line 2 column 10"},
        {"roots: ~\n", "roots: invalid type: unit value, expected a sequence at line 1 column 8"},
        {"roots: /home\n", "roots: invalid type: string \"/home\", expected a sequence at line 1 column 8"},
        {"roots:\n- indexing: true\n", "roots[0]: missing field `path` at line 2 column 3"},
        {"roots:\n- just text\n", "roots[0]: invalid type: string \"just text\", expected struct Root at line 2 column 3"},
        {"enabled: true\nenabled: false\n", "duplicate field `enabled` at line 2 column 1"},
        {"roots:\n- path: a\n  path: b\n", "roots[0]: duplicate field `path` at line 3 column 3"},
        {"[a]: 1\n", "invalid type: sequence, expected field identifier"},
        {"a: 1\n---\nb: 2\n", "deserializing from YAML containing more than one document is not supported"},
    };
    for (const Case& c : cases) {
        auto config = read_text(c.text);
        // Stops the test at the first text that decodes, since there would be no error to read
        // below.
        ASSERT_FALSE(config) << c.text;
        EXPECT_EQ(config.error().message(), c.error) << c.text;
    }
}

TEST(YamlReader, RepeatedKeysThatNoFieldNamesAreAllowed)
{
    // Only keys that the record names must be unique; a repeated enabled is refused.
    EXPECT_TRUE(read_text("other: 1\nother: 2\n"));
}

TEST(YamlReader, NoDocument)
{
    EXPECT_TRUE(read_text(""));
    EXPECT_TRUE(read_text("# comments only\n"));
    // Leaves out the EmptyText argument, so a text of comments is an error here.
    auto strict = decode("# comments only\n", read_config);
    ASSERT_FALSE(strict);
    EXPECT_EQ(strict.error().message(), "EOF while parsing a value");
    // The document marker alone is a document with an empty root: a record with no keys.
    EXPECT_TRUE(decode("---\n", read_config));
}

TEST(YamlReader, FaultsComeInTextOrder)
{
    // A bad value before a syntax error is reported as the bad value.
    auto bad_first = read_text("enabled: yes\nroots: [unclosed\n");
    ASSERT_FALSE(bad_first);
    EXPECT_EQ(bad_first.error().message(), "enabled: invalid type: string \"yes\", expected a boolean at line 1 column 10");
    // Reaching the cut reports the syntax error, not the missing field it hides.
    auto cut = read_text("roots:\n- indexing: true\n  - x\n");
    ASSERT_FALSE(cut);
    // Checks only the line of the syntax error, so its wording may change freely.
    EXPECT_NE(cut.error().message().find("at line 3"), std::string::npos) << cut.error().message();
    EXPECT_EQ(cut.error().message().find("missing field"), std::string::npos) << cut.error().message();
    // A second document is judged only after the first decoded.
    auto two = read_text("enabled: yes\n---\nx: 1\n");
    ASSERT_FALSE(two);
    EXPECT_EQ(two.error().message(), "enabled: invalid type: string \"yes\", expected a boolean at line 1 column 10");
}

TEST(YamlReader, KeyBeforeACutIsStillJudged)
{
    // The syntax error comes after the second key and before its value: the key is a duplicate
    // before the cut is reached.
    auto duplicate = read_text("enabled: true\nenabled: @x\n");
    ASSERT_FALSE(duplicate);
    EXPECT_EQ(duplicate.error().message(), "duplicate field `enabled` at line 2 column 1");

    // Here the key appears for the first time, so nothing is wrong before the scanner reaches the
    // @ at column 10. Its error carries no field path.
    auto cut = read_text("enabled: @x\n");
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().message(),
              "found character that cannot start any token at line 1 column 10, while scanning for the next token");
}

TEST(YamlReader, AliasesAreFollowed)
{
    // base is not a field, so its value is passed over, yet its anchor must still be known when
    // roots refers to it twice. The anchor on model must not disturb the variant name.
    auto config = read_text("base: &b {path: /x, indexing: true}\nroots: [*b, *b]\nmodel: &m open_a_i\n");
    ASSERT_TRUE(config) << config.error().message();
    ASSERT_EQ(config->roots.size(), 2u);
    EXPECT_EQ(config->roots[1].path, "/x");
}

TEST(YamlReader, NestingLimitCountsWhatIsRead)
{
    // Builds lists inside each other: nested(2) is "[[]]".
    auto nested = [](std::size_t depth) {
        return std::string(depth, '[') + std::string(depth, ']');
    };
    // The top mapping is level 1, so a value may hold 127 levels.
    EXPECT_TRUE(read_text("extra: " + nested(127) + "\n"));
    auto deep = read_text("extra: " + nested(128) + "\n");
    ASSERT_FALSE(deep);
    // "extra: " takes 7 columns, so the 128th bracket stands at column 135. With the top mapping
    // it opens level 129, one above the limit of 128.
    EXPECT_EQ(deep.error().message(), "recursion limit exceeded at line 1 column 135");
    // A value skipped under a key that no field names is not counted.
    EXPECT_TRUE(read_text("ignored: " + nested(500) + "\n"));
}

TEST(YamlReader, TreeModeTakesScalarsByMeaning)
{
    auto tree = parse("editor:\n  theme: 42\n");
    ASSERT_TRUE(tree);
    // The tree has already settled that 42 is an integer, so the text field refuses it, where
    // read_text accepts the same input.
    auto config = decode_tree(*tree, read_config);
    ASSERT_FALSE(config);
    EXPECT_EQ(config.error().message(), "editor.theme: invalid type: integer `42`, expected a string at line 2 column 10");

    auto null_root = parse("~\n");
    ASSERT_TRUE(null_root);
    // An explicit null counts as an empty record or list in a tree; read_text refuses it at the
    // root, for roots and for editor.
    EXPECT_TRUE(decode_tree(*null_root, read_config));

    auto null_roots = parse("roots: ~\neditor: null\n");
    ASSERT_TRUE(null_roots);
    EXPECT_TRUE(decode_tree(*null_roots, read_config));

    auto numeric_key = parse("5: x\n");
    ASSERT_TRUE(numeric_key);
    auto refused = decode_tree(*numeric_key, read_config);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "invalid type: integer `5`, expected field identifier");
}

TEST(YamlReader, UnknownFieldForStrictRecords)
{
    // Fails on the first unnamed key instead of skipping it. The value of path is neither read nor
    // skipped, and next() still moves on to colour.
    auto strict = [](const Cursor& at) -> Result<Root> {
        auto map = OSTREL_TRY(at.read_map("struct Root", kRootFields));
        while (auto field = OSTREL_TRY(map.next()))
            if (field->index == kUnknownField)
                return fail(map.unknown_field(*field));
        return Root{};
    };
    auto result = decode("path: a\ncolour: red\n", strict);
    ASSERT_FALSE(result);
    // The place is that of the key, not of its value.
    EXPECT_EQ(result.error().message(), "unknown field `colour`, expected `path` or `indexing` at line 2 column 1");
}

} // namespace
} // namespace ostrel::yaml
