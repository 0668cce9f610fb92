/*
 * Pins the exact text the YAML writer gives for hand-made trees, then tests writer and parser
 * against each other on generated ones. Trees are built from plain(), for scalars whose bare text
 * carries the meaning, and text(), for strings that must read back as strings. The generated trees
 * go through emit, parse, a comparison with the original and a second emit, so a mismatch on
 * either side shows up.
 */
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "util/yaml/yaml.hpp"

namespace ostrel::yaml {
namespace {

// The style marks the value as a string and does not ask for quotes: text("contract") is written
// bare, text("2024") as '2024'.
Node text(std::string value) { return Node::scalar(std::move(value), ScalarStyle::DoubleQuoted); }

// A failure is recorded and an empty string returned, so the caller goes on to its own check; an
// ASSERT could not be used in a function that returns a value.
std::string emit_or_die(const Node& node)
{
    auto emitted = emit(node);
    EXPECT_TRUE(emitted) << emitted.error().message();
    return emitted ? *emitted : std::string();
}

TEST(YamlEmit, BlockLayout)
{
    // Covers the layout rules together: list items stand at the column of their key, nested
    // mappings go in by two spaces, and empty collections take the forms [] and {}. A null node
    // leaves nothing after the colon, so an empty string needs '' to stay a string. The summary
    // has no final line break, hence "|-".
    const Node tree = Node::mapping({
        {plain("id"), text("doc_0123456789ab")},
        {plain("tags"), Node::sequence({text("contract"), text("2024"), text("true")})},
        {plain("related"), Node::sequence({})},
        {plain("ostrel"), Node::mapping({
                              {plain("language"), text("en")},
                              {plain("constraints"), Node::sequence({text("- x"), text("a: b")})},
                              {plain("extra"), Node::mapping({})},
                          })},
        {plain("summary"), text("Two lines\nof text.")},
        {plain("count"), plain("1.50")},
        {plain("empty"), Node()},
        {plain("blank"), text("")},
    });
    EXPECT_EQ(emit_or_die(tree), "id: doc_0123456789ab\n"
                                 "tags:\n"
                                 "- contract\n"
                                 "- '2024'\n"
                                 "- 'true'\n"
                                 "related: []\n"
                                 "ostrel:\n"
                                 "  language: en\n"
                                 "  constraints:\n"
                                 "  - '- x'\n"
                                 "  - 'a: b'\n"
                                 "  extra: {}\n"
                                 "summary: |-\n"
                                 "  Two lines\n"
                                 "  of text.\n"
                                 "count: 1.50\n"
                                 "empty:\n"
                                 "blank: ''\n");
}

TEST(YamlEmit, TextsThatWouldReadAsSomethingElseAreQuoted)
{
    struct Case {
        const char* value;
        const char* written;
    };
    // Quotes appear where the bare text would be read as another type or as syntax. "yes",
    // "2024-01-01" and "0123" stay bare because the parser takes them for strings. Tab and
    // carriage return need double quotes, the one style with escapes.
    const Case cases[] = {
        {"", "''"},           {"~", "'~'"},           {"null", "'null'"},     {"true", "'true'"},
        {"False", "'False'"}, {"1.50", "'1.50'"},     {"0x1F", "'0x1F'"},     {".inf", "'.inf'"},
        {"- x", "'- x'"},     {"a: b", "'a: b'"},     {" lead", "' lead'"},   {"#x", "'#x'"},
        {"yes", "yes"},       {"2024-01-01", "2024-01-01"}, {"0123", "0123"}, {"it's", "it's"},
        {"a\tb", "\"a\\tb\""}, {"cr\rlf", "\"cr\\rlf\""}, {"\xC3\xA4\xE4\xB8\xAD", "\xC3\xA4\xE4\xB8\xAD"},
        {"party \xF0\x9F\x98\x80", "party \xF0\x9F\x98\x80"},
        {"keep\n\n", "|+\n  keep\n"},
    };
    for (const Case& c : cases) {
        const std::string written = emit_or_die(Node::mapping({{plain("k"), text(c.value)}}));
        // The line end added here closes the entry. For "keep\n\n" it is also the blank line that
        // "|+" preserves.
        EXPECT_EQ(written, std::string("k: ") + c.written + "\n") << c.value;
    }
}

TEST(YamlEmit, LiteralBlocksKeepEmojiUnescaped)
{
    // A text with exactly one final line break takes a bare "|", without the "-" or "+" sign.
    const std::string written = emit_or_die(Node::mapping({{plain("k"), text("one \xF0\x9F\x98\x80\ntwo\n")}}));
    EXPECT_EQ(written, "k: |\n  one \xF0\x9F\x98\x80\n  two\n");
}

TEST(YamlEmit, SharedNodesAreWrittenInFull)
{
    // The alias makes both values one node, and the writer repeats its content instead of writing
    // an anchor.
    auto tree = parse("a: &x {k: v}\nb: *x\n");
    ASSERT_TRUE(tree);
    EXPECT_EQ(emit_or_die(*tree), "a:\n  k: v\nb:\n  k: v\n");
}

TEST(YamlEmit, RootScalars)
{
    // Empty text would hold no document and fail to parse, so a null root is written as an
    // explicit document start.
    EXPECT_EQ(emit_or_die(Node()), "---\n");
    EXPECT_TRUE(equivalent(*parse(emit_or_die(Node())), Node()));
    EXPECT_EQ(emit_or_die(text("abc")), "abc\n");
}

TEST(YamlEmit, InvalidUtf8IsReplaced)
{
    // The byte FF cannot occur in UTF-8 and becomes U+FFFD, the bytes EF BF BD. The literal is
    // split because "b" is a hex digit and would otherwise join the escape.
    const std::string written = emit_or_die(Node::mapping({{plain("k"), text("a\xFF" "b")}}));
    EXPECT_EQ(written, "k: a\xEF\xBF\xBD" "b\n");
}

// Generated trees with awkward texts written and read back are the same trees.
class TreeGenerator {
public:
    // The seed fixes the draws, so the number in a failure message is enough to build the same
    // tree again with the same standard library.
    explicit TreeGenerator(unsigned seed) : m_random(seed) {}

    Node tree(int depth)
    {
        // Of six choices two give a scalar, two a sequence and two a mapping. Beyond depth 3 just
        // the scalar choices are left, which ends the recursion.
        const int choice = pick(depth > 3 ? 2 : 6);
        if (choice < 2)
            return scalar();
        if (choice < 4) {
            std::vector<Node> items;
            for (int count = pick(4); count > 0; --count)
                items.push_back(tree(depth + 1));
            return Node::sequence(std::move(items), maybe_tag());
        }
        std::vector<Entry> entries;
        for (int count = pick(4); count > 0; --count) {
            // About one key in twelve may be a whole collection; the extra depth keeps it small.
            // Nothing stops keys from repeating within a mapping.
            Node key = pick(12) == 0 ? tree(depth + 2) : scalar();
            entries.push_back({std::move(key), tree(depth + 1)});
        }
        return Node::mapping(std::move(entries), maybe_tag());
    }

private:
    // The distribution includes both ends, hence the minus one; the bound must be at least 1.
    int pick(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(m_random); }

    std::string maybe_tag()
    {
        switch (pick(10)) {
        case 0: return "!custom";
        case 1: return "tag:yaml.org,2002:str";
        default: return {};
        }
    }

    static constexpr const char* kLongKey =
        "a text longer than a simple key may be, so that the writer has to use the explicit key form "
        "with a question mark, which it does for keys above one hundred and twenty eight characters";

    Node scalar()
    {
        static const char* const kAwkward[] = {
            "", "~", "true", "1.50", "- x", "a: b", " lead", "trail ", "#x", "2024-01-01", "null", "yes", "0x1F",
            "'quoted'", "\"dq\"", "a\nb", "a\n", "\n", "\nlead", "keep\n\n", " \n indented", "tab\there", "cr\rx",
            "\xC3\xA4\xE4\xB8\xAD \xF0\x9F\x98\x80", "\xEE\x80\x80 private", "\xE2\x80\xA8 sep", "[x]", "{y}",
            "*a", "&b", "!c", "%d", "@e", "`f", "|", ">", "? q", ": r", "---", "...", "a # b", "-", ".5", "+1",
            "\x01\x7f", "\xEF\xBB\xBF bom", kLongKey,
        };
        // The last four numbers stand for kPlainValues, so the 4 has to match the length of that
        // array.
        const int choice = pick(static_cast<int>(std::size(kAwkward)) + 4);
        if (choice >= static_cast<int>(std::size(kAwkward))) {
            // A plain scalar that means a number, a boolean or null keeps its plain text.
            static const char* const kPlainValues[] = {"5", "-3", "1.50", "false"};
            return plain(kPlainValues[choice - std::size(kAwkward)]);
        }
        std::string value = kAwkward[choice];
        // Joining two texts gives mixtures the list lacks, such as "a\n" and "- x" making "a\n-
        // x".
        if (pick(4) == 0)
            value += kAwkward[pick(static_cast<int>(std::size(kAwkward)))];
        const std::string tag = pick(8) == 0 ? "!custom" : "";
        return Node::scalar(std::move(value), ScalarStyle::DoubleQuoted, tag);
    }

    std::mt19937 m_random;
};

TEST(YamlEmit, GeneratedTreesReadBackEqual)
{
    for (unsigned seed = 1; seed <= 1500; ++seed) {
        TreeGenerator generator(seed);
        const Node original = generator.tree(0);
        const std::string written = emit_or_die(original);
        auto read = parse(written);
        ASSERT_TRUE(read) << "seed " << seed << ": " << read.error().message() << "\n" << written;
        ASSERT_TRUE(equivalent(*read, original)) << "seed " << seed << "\n" << written;
        // The parsed tree carries other styles than the original, for instance Plain where the
        // generator set DoubleQuoted, yet it must be written the same way.
        ASSERT_EQ(emit_or_die(*read), written) << "seed " << seed;
    }
}

} // namespace
} // namespace ostrel::yaml
