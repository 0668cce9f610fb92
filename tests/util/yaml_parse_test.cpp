/*
 * Tests what the YAML parser keeps, what it refuses and how scalar texts get their types. The
 * parser tests read short documents and check the nodes, or compare the error message word for
 * word. Several use input that is small but would expand or nest far beyond its size. The scalar
 * tests begin with resolve_plain, which judges a bare text, and go on to resolve, where style and
 * tag have a say as well.
 */
#include <string>

#include <gtest/gtest.h>

#include "util/yaml/yaml.hpp"

namespace ostrel::yaml {
namespace {

TEST(YamlParse, KeepsOrderStylesTagsAndMarks)
{
    auto root = parse("zeta: plain\nalpha: 'single'\nmid: \"double\"\nlit: |\n  a\n  b\nfold: >\n  c\n  d\n"
                      "tagged: !custom x\ncore: !!str 5\n");
    ASSERT_TRUE(root) << root.error().message();
    ASSERT_TRUE(root->is_mapping());
    const auto& entries = root->entries();
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_EQ(entries[0].key.text(), "zeta");
    EXPECT_EQ(entries[1].key.text(), "alpha");
    EXPECT_EQ(entries[0].value.style(), ScalarStyle::Plain);
    EXPECT_EQ(entries[1].value.style(), ScalarStyle::SingleQuoted);
    EXPECT_EQ(entries[2].value.style(), ScalarStyle::DoubleQuoted);
    EXPECT_EQ(entries[3].value.style(), ScalarStyle::Literal);
    // The literal block keeps its inner line break, while the folded one below turns it into a
    // space; both keep the final one.
    EXPECT_EQ(entries[3].value.text(), "a\nb\n");
    EXPECT_EQ(entries[4].value.style(), ScalarStyle::Folded);
    EXPECT_EQ(entries[4].value.text(), "c d\n");
    EXPECT_EQ(entries[5].value.tag(), "!custom");
    // The short form !!str is stored as the full core tag, whereas the local tag !custom stays as
    // written.
    EXPECT_EQ(entries[6].value.tag(), kTagStr);
    // Marks count lines and columns from 0: "alpha" starts the second line, and its value follows
    // the seven characters of "alpha: ".
    EXPECT_EQ(entries[1].key.mark(), (Mark{1, 0}));
    EXPECT_EQ(entries[1].value.mark(), (Mark{1, 7}));
}

TEST(YamlParse, MarksCountCharactersNotBytes)
{
    auto root = parse("\xC3\xA9t\xC3\xA9: x\n");
    ASSERT_TRUE(root);
    // The key has three characters in five bytes. With the colon and the space the value is at
    // column 5; counted in bytes it would be 7.
    EXPECT_EQ(root->entries()[0].value.mark(), (Mark{0, 5}));
}

TEST(YamlParse, DocumentCountErrors)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"", "EOF while parsing a value"},
        {"   \n\n", "EOF while parsing a value"},
        {"# just a comment\n", "EOF while parsing a value"},
        {"a: 1\n---\nb: 2\n", "deserializing from YAML containing more than one document is not supported"},
        {"--- a\n--- b\n", "deserializing from YAML containing more than one document is not supported"},
        // A fault after the first document has ended counts as a second document.
        {"{a: 1} }", "deserializing from YAML containing more than one document is not supported"},
        {"a: b: c\n", "mapping values are not allowed in this context at line 1 column 5"},
        {"a: 1\n- b\n", "did not find expected key at line 2 column 1, while parsing a block mapping"},
        {"a: [1, 2\n", "did not find expected ',' or ']' at line 2 column 1, while parsing a flow sequence at line 1 column 4"},
        {"a: \xFF\n", "invalid leading UTF-8 octet at position 3"},
        {"a: *nothing\n", "unknown anchor at line 1 column 4"},
    };
    for (const Case& c : cases) {
        auto root = parse(c.text);
        ASSERT_FALSE(root) << c.text;
        EXPECT_EQ(root.error().message(), c.error) << c.text;
    }
}

TEST(YamlParse, ExplicitEmptyDocumentIsAnEmptyPlainScalar)
{
    // The marker alone opens a document, so unlike empty text this parses.
    auto root = parse("---\n");
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->is_scalar());
    EXPECT_EQ(root->text(), "");
    EXPECT_EQ(root->style(), ScalarStyle::Plain);
}

TEST(YamlParse, AliasSharesTheAnchoredNode)
{
    auto root = parse("base: &b {x: 1}\nuse: *b\n");
    ASSERT_TRUE(root);
    // same_node asks whether both are one node, not whether their contents are equal.
    EXPECT_TRUE(root->entries()[0].value.same_node(root->entries()[1].value));
    // A collection weighs 1 plus its contents and a scalar 1 plus its length. The aliased mapping
    // weighs 5 and is counted at both places: 1 + 5 + 5 + 4 + 5 = 20. The weight is thus that of
    // the tree with its aliases written out.
    EXPECT_EQ(root->weight(), 1 + (1 + 4) + (1 + (1 + 1) + (1 + 1)) + (1 + 3) + (1 + (1 + 1) + (1 + 1)));
}

TEST(YamlParse, BillionLaughsIsRefusedWithoutExpanding)
{
    // Each level names the one before ten times. Level 0 has 10 texts, level 1 stands for 100, and
    // level 9 for 10^10, from less than a kilobyte of input; expanding before checking would
    // exhaust memory.
    std::string text = "a0: &a0 [lol, lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
    for (int level = 1; level <= 9; ++level) {
        text += "a" + std::to_string(level) + ": &a" + std::to_string(level) + " [";
        for (int copy = 0; copy < 10; ++copy)
            text += std::string(copy ? ", " : "") + "*a" + std::to_string(level - 1);
        text += "]\n";
    }
    auto root = parse(text);
    ASSERT_FALSE(root);
    EXPECT_EQ(root.error().message(), "repetition limit exceeded");
}

TEST(YamlParse, ModestSharingIsAllowed)
{
    // Guards the other side of the repetition limit: a few aliases of a small mapping must go
    // through.
    auto root = parse("defaults: &d {font: mono, size: 12}\none: *d\ntwo: *d\nthree: *d\n");
    ASSERT_TRUE(root) << root.error().message();
}

TEST(YamlParse, SelfReferenceIsRefused)
{
    // The anchor is already known while its list is still open, so the alias would put the list
    // inside itself. The column is that of "*a", counted from 1.
    auto root = parse("a: &a [1, *a]\n");
    ASSERT_FALSE(root);
    EXPECT_EQ(root.error().message(), "recursion limit exceeded at line 1 column 11");
}

TEST(YamlParse, DeepNestingStopsAtTheStructuralLimit)
{
    // The brackets are never closed, yet the error is about depth, so the limit strikes before the
    // parser reaches the end. Column 1025 is the first bracket beyond the 1024 allowed.
    const std::string deep(kMaxParseNesting + 1, '[');
    auto root = parse(deep);
    ASSERT_FALSE(root);
    EXPECT_EQ(root.error().message(), "recursion limit exceeded at line 1 column 1025");

    const std::size_t allowed = kMaxParseNesting;
    auto fine = parse(std::string(allowed, '[') + std::string(allowed, ']'));
    ASSERT_TRUE(fine) << fine.error().message();
    // An empty sequence already has height 1, so the height equals the number of bracket pairs.
    EXPECT_EQ(fine->height(), allowed);
}

TEST(YamlParse, FindLocalTag)
{
    auto root = parse("a: [1, {b: !!str x}, {c: !mine y}]\n");
    ASSERT_TRUE(root);
    // The core tag !!str is passed over. The mark points at column 25, where "!mine" begins, and
    // not at the text "y" behind it.
    const Node* tagged = find_local_tag(*root);
    ASSERT_NE(tagged, nullptr);
    EXPECT_EQ(tagged->text(), "y");
    EXPECT_EQ(tagged->mark(), (Mark{0, 25}));
    EXPECT_EQ(find_local_tag(*parse("a: !!int 1\n")), nullptr);
}

TEST(YamlScalar, CoreSchemaResolution)
{
    struct Case {
        const char* text;
        ScalarType type;
    };
    // Null and the booleans are known in three spellings each, so "nULL" is a string. A leading
    // zero makes an integer text a string, but "00.5" is still a float. "1e400" is too large for a
    // double and stays a string, while "1e-400" shrinks to zero and stays a float. An integer
    // beyond 64 bits is still an integer.
    const Case cases[] = {
        {"", ScalarType::Null},       {"~", ScalarType::Null},         {"null", ScalarType::Null},
        {"Null", ScalarType::Null},   {"NULL", ScalarType::Null},      {"nULL", ScalarType::String},
        {"true", ScalarType::Bool},   {"True", ScalarType::Bool},      {"FALSE", ScalarType::Bool},
        {"yes", ScalarType::String},  {"on", ScalarType::String},      {"tRUE", ScalarType::String},
        {"0", ScalarType::Int},       {"-0", ScalarType::Int},         {"+12", ScalarType::Int},
        {"0x1F", ScalarType::Int},    {"0o17", ScalarType::Int},       {"0b101", ScalarType::Int},
        {"-0x10", ScalarType::Int},   {"0123", ScalarType::String},    {"-007", ScalarType::String},
        {"1_000", ScalarType::String}, {"0x", ScalarType::String},     {"0X1F", ScalarType::String},
        {"1.50", ScalarType::Float},  {".5", ScalarType::Float},       {"1.", ScalarType::Float},
        {"1e5", ScalarType::Float},   {"-1E-3", ScalarType::Float},    {".inf", ScalarType::Float},
        {"-.Inf", ScalarType::Float}, {".NaN", ScalarType::Float},     {"+.inf", ScalarType::Float},
        {"inf", ScalarType::String},  {"nan", ScalarType::String},     {"1e400", ScalarType::String},
        {"1e-400", ScalarType::Float}, {"00.5", ScalarType::Float},    {"++1", ScalarType::String},
        {"2024-01-01", ScalarType::String}, {"1:30", ScalarType::String}, {"99999999999999999999999999", ScalarType::Int},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolve_plain(c.text).type, c.type) << c.text;

    // 0x1F is 16 + 15, and -0o17 is -(8 + 7).
    EXPECT_EQ(resolve_plain("0x1F").as_u64(), 31u);
    EXPECT_EQ(resolve_plain("-0o17").as_i64(), -15);
    EXPECT_EQ(resolve_plain("1e-400").real, 0.0);
    // No 64-bit value can hold this number, so its digits are kept as text.
    EXPECT_EQ(resolve_plain("99999999999999999999999999").integer_text(), "99999999999999999999999999");
}

TEST(YamlScalar, StyleAndTagsDecideMeaning)
{
    // Quotes make a string without a tag, and a core tag overrules what the text looks like. The
    // local tag has no say in the type, so "!local 5" is an integer by its text. A text that does
    // not fit its core tag is an error and does not fall back to a string.
    auto root = parse("- '5'\n- !!int 5\n- !!str 5\n- !local 5\n- !!bool maybe\n- !!float 3\n");
    ASSERT_TRUE(root);
    const auto& items = root->items();
    EXPECT_EQ(resolve(items[0])->type, ScalarType::String);
    EXPECT_EQ(resolve(items[1])->type, ScalarType::Int);
    EXPECT_EQ(resolve(items[2])->type, ScalarType::String);
    EXPECT_EQ(resolve(items[3])->type, ScalarType::Int);
    EXPECT_EQ(resolve(items[4]).error().message(), "invalid value: string \"maybe\", expected a boolean");
    EXPECT_EQ(resolve(items[5])->type, ScalarType::Float);
    EXPECT_EQ(describe(items[0]), "string \"5\"");
    EXPECT_EQ(describe(items[1]), "integer `5`");
    // The tag made the 3 a float, and the description shows this by writing 3.0.
    EXPECT_EQ(describe(items[5]), "floating point `3.0`");
}

} // namespace
} // namespace ostrel::yaml
