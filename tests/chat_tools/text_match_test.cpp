/*
 * Checks the helpers that find a pattern in a document, turn a position phrase into a place to
 * insert, replace ranges and shorten text for display. Matching ranges from exact, through
 * ignoring case and white-space differences, to approximate, and the ranges it returns are byte
 * offsets into the source text. Inserting builds on the same search, and its error text quotes the
 * nearest match when nothing fits. Shortening counts characters instead of bytes. The cases share
 * no state, so they can be reordered or extended freely.
 */
#include <gtest/gtest.h>

#include "chat_tools/text_match.hpp"
#include "support/log_capture.hpp"

namespace ostrel::chat_tools {
namespace {

// The expected ranges are half-open and count bytes of the text as written, not of a lowered or
// collapsed copy. In "Zażółć GĘŚLĄ jaźń" the second word therefore starts at 11 and ends at 19,
// although it has five letters.
struct MatchCase {
    const char* name;
    std::string text;
    std::string pattern;
    MatchAll match_all;
    CaseSensitive case_sensitive;
    std::vector<TextRange> expected;
};

TEST(FindPatternMatches, CasesOfEachStep)
{
    // The approximate rows show where the bound lies: 2 wrong letters in 19 ("quikc") and 1 in 9
    // ("Section 1" for "Section 4") are accepted, 2 in 7 are not. Collapsing white space must not
    // shift the result: "quick brown" has 11 characters but maps back to 2-16, since the run
    // between the words is 4 long in the source.
    const std::vector<MatchCase> cases = {
        {"empty pattern", "abc", "", MatchAll::Yes, CaseSensitive::No, {}},
        {"ignoring case", "The Cat sat", "the cat", MatchAll::No, CaseSensitive::No, {{0, 7}}},
        {"case-sensitive: two substitutions in seven are too many", "The Cat sat", "the cat", MatchAll::No,
         CaseSensitive::Yes, {}},
        {"exact, every occurrence without overlap", "aaaaa", "aa", MatchAll::Yes, CaseSensitive::Yes, {{0, 2}, {2, 4}}},
        {"exact, first only", "a b a b a", "a", MatchAll::No, CaseSensitive::No, {{0, 1}}},
        {"white-space run collapsed, end before the following space", "a quick\n\n  brown fox", "quick brown",
         MatchAll::No, CaseSensitive::No, {{2, 16}}},
        {"CRLF between words", "alpha\r\nbeta gamma", "alpha beta", MatchAll::No, CaseSensitive::No, {{0, 11}}},
        {"pattern trimmed and collapsed", "one two  three", "  two\tthree ", MatchAll::No, CaseSensitive::No, {{4, 14}}},
        {"pattern of spaces only", "a b", "   ", MatchAll::Yes, CaseSensitive::No, {}},
        {"U+0130 found exactly, range on source boundaries", "a\u0130b", "\u0130B", MatchAll::No, CaseSensitive::No,
         {{1, 4}}},
        {"U+0130 lowered to two characters, found approximately", "\u0130stanbul", "istanbul", MatchAll::No,
         CaseSensitive::No, {{0, 9}}},
        {"final sigma, every occurrence", "\u039F\u0394\u039F\u03A3 \u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C2",
         MatchAll::Yes, CaseSensitive::No, {{0, 8}, {9, 17}}},
        {"Polish letters ignoring case", "Zażółć GĘŚLĄ jaźń", "gęślą", MatchAll::No, CaseSensitive::No, {{11, 19}}},
        {"approximate: leftmost window within the bound", "I saw the quikc brown fox.", "the quick brown fox",
         MatchAll::No, CaseSensitive::No, {{6, 25}}},
        {"approximate: one window even with match all", "See Section 1 and Section 2 and Section 3.", "Section 4",
         MatchAll::Yes, CaseSensitive::No, {{4, 13}}},
        {"approximate: pattern longer than the text", "short", "a longer pattern", MatchAll::No, CaseSensitive::No, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(find_pattern_matches(c.text, c.pattern, c.match_all, c.case_sensitive), c.expected) << c.name;
}

// The pattern has 1001 characters, one over the bound of 1000. A single changed letter would be a
// tiny difference, yet neither approximate search accepts it, while an exact copy is still found.
TEST(FindPatternMatches, PatternBeyondTheApproximateBoundFindsOnlyExactly)
{
    const std::string pattern(kMaxApproximatePatternChars + 1, 'x');
    std::string text = pattern;
    text[500] = 'y';
    EXPECT_TRUE(find_pattern_matches(text, pattern, MatchAll::No, CaseSensitive::No).empty());
    EXPECT_FALSE(find_nearest_match(text, pattern));
    EXPECT_EQ(find_pattern_matches(pattern, pattern, MatchAll::No, CaseSensitive::No), (std::vector<TextRange>{{0, 1001}}));
}

TEST(FindNearestMatch, BestWindowAboveHalf)
{
    // The window has as many characters as the pattern. "cat sat on" differs from "Dog sat on" in
    // 3 of 10 places, which gives 0.7.
    auto nearest = find_nearest_match("the cat sat on the mat", "Dog sat on");
    ASSERT_TRUE(nearest);
    EXPECT_EQ(nearest->window, "cat sat on");
    EXPECT_DOUBLE_EQ(nearest->score, 0.7);
    // Comparison ignores case, but the window is returned in the spelling of the source.
    EXPECT_EQ(find_nearest_match("MAT \u0130X", "\u0130x")->window, "\u0130X");
    // No window is offered when nothing resembles the pattern, when the text is empty or when the
    // pattern is longer than the text.
    EXPECT_FALSE(find_nearest_match("abcdef", "uvwxyz"));
    EXPECT_FALSE(find_nearest_match("", "a"));
    EXPECT_FALSE(find_nearest_match("abc", "abcd"));
}

// The insertion offset and the start of the anchor are separate values. For "before: c" in "a\nb
// c\nd" the text goes in at 2, the start of the line, while the anchor itself begins at 4.
struct AnchorCase {
    std::string document;
    std::string position;
    InsertAnchorKind kind;
    std::size_t offset;
    std::string description;
    std::optional<std::string> anchor_text;
    std::size_t anchor_start;
};

TEST(ResolveInsertAnchor, Forms)
{
    using enum InsertAnchorKind;
    const std::vector<AnchorCase> cases = {
        {"a\nb", "START", AtOffset, 0, "start of document", {}, 0},
        {"a\nb", " end ", AtEnd, 3, "end of document", {}, 3},
        {"a\nb", "after line 0", AtOffset, 0, "after line 0 (start)", {}, 0},
        {"a\nb\nc", "after line 2", AfterText, 4, "after line 2", "b", 2},
        {"a\n\nc", "after line 2", AtOffset, 3, "after line 2", {}, 3},
        {"a\nb", "after line 5", AtEnd, 3, "after line 5 (at end)", {}, 3},
        {"a\nb\nc\n", "After Line +3", AfterText, 6, "after line 3", "c", 4},
        {"a\nb c\nd", "after: b", AfterText, 5, "after \"b\"", "b", 2},
        {"a\nb c\nd", "after: d", AfterText, 7, "after \"d\"", "d", 6},
        {"a\nb c\nd", "before: c", BeforeText, 2, "before \"c\"", "c", 4},
        {"a\nb c\nd", "B C", AfterText, 5, "after \"B C\"", "b c", 2},
        {"Intro\nAfter: Intro here", "After: Intro", AfterText, 18, "after \"After: Intro\"", "After: Intro", 6},
        {"after line x\nz", "after line x", AfterText, 12, "after \"after line x\"", "after line x", 0},
        {"The termination clause applies.", "after: terminatoin clause", AfterText, 22,
         "after \"terminatoin clause\"", "termination clause", 4},
    };
    for (const auto& c : cases) {
        auto place = resolve_insert_anchor(c.document, c.position);
        // Stops the test on failure, because the comparison below reads the value.
        ASSERT_TRUE(place) << c.position << ": " << place.error().message();
        EXPECT_EQ(*place, (InsertAnchor{c.kind, c.offset, c.description, c.anchor_text, c.anchor_start})) << c.position;
    }
}

TEST(ResolveInsertAnchor, Failures)
{
    // "after line -1" is not taken as a line number and goes to the text search, where nothing is
    // close enough to suggest. "dog sat on" gets a suggestion because its best window scores 0.7.
    const std::pair<std::string, std::string> cases[] = {
        {"after:", "Empty anchor text for insert position"},
        {"before:   ", "Empty anchor text for insert position"},
        {"after line -1", "Anchor text not found: 'after line -1'"},
        {"dog sat on", "Anchor text not found: 'dog sat on'. Nearest match (70% similar): 'cat sat on'"},
    };
    for (const auto& [position, message] : cases) {
        auto place = resolve_insert_anchor("the cat sat on the mat", position);
        ASSERT_FALSE(place) << position;
        EXPECT_EQ(place.error().message(), message);
    }
}

TEST(ReplaceAtPositions, SkipsOverlappingRangesWithAWarning)
{
    testing::LogCapture log;
    // After the first range the end stands at 2, so the range starting at 1 is skipped, while the
    // one starting exactly at 2 is kept. The count covers replacements made, not ranges passed in.
    auto [text, count] = replace_at_positions("aaaa", {{0, 2}, {1, 3}, {2, 4}}, "X");
    EXPECT_EQ(text, "XX");
    EXPECT_EQ(count, 2u);
    EXPECT_TRUE(log.contains("ostrel_lib::services::chat::text_match: [replace_at_positions] Skipping overlapping "
                             "match (1, 3), last_end=2"));
    // Offsets refer to the original text: the second range is still 3-4 although the first hyphen
    // has already gone. An empty replacement deletes.
    EXPECT_EQ(replace_at_positions("a-b-c", {{1, 2}, {3, 4}}, "").first, "abc");
}

TEST(MatchedSubstring, FallsBackToThePattern)
{
    EXPECT_EQ(matched_substring("abc", {1, 3}, "x"), "bc");
    EXPECT_EQ(matched_substring("abc", {2, 4}, "x"), "x");
    EXPECT_EQ(matched_substring("\u0105b", {1, 3}, "x"), "x");
}

TEST(TextShaping, Cases)
{
    const std::string notice = " more characters. Use semantic_search for specific queries.]";
    // The cut moves back to the last space, and the notice counts from there: 12 characters end
    // inside "gamma", 10 are kept and 6 remain. A single long word is cut where the limit falls.
    // When the one space is the first character, nothing is kept and all 7 are counted as missing.
    EXPECT_EQ(truncate_chars_trimmed("alpha beta gamma", 12), "alpha beta...\n\n[Truncated - 6" + notice);
    EXPECT_EQ(truncate_chars_trimmed("alpha beta gamma", 16), "alpha beta gamma");
    EXPECT_EQ(truncate_chars_trimmed("abcdefghijklmnopqrst", 5), "abcde...\n\n[Truncated - 15" + notice);
    EXPECT_EQ(truncate_chars_trimmed("zażółć gęślą jaźń", 8), "zażółć...\n\n[Truncated - 11" + notice);
    EXPECT_EQ(truncate_chars_trimmed(" abcdef", 3), "...\n\n[Truncated - 7" + notice);

    // Dots mark a side where text was left out: 5 with a radius of 3 gives 2-8, so both sides have
    // them. An offset inside a two-byte letter keeps that letter whole, and 99 is pulled back to
    // the end of the text.
    EXPECT_EQ(context_snippet("abcdefghij", 5, 3), "\u00AB...cdefgh...\u00BB");
    EXPECT_EQ(context_snippet("abcdef", 3, 3), "\u00ABabcdef\u00BB");
    EXPECT_EQ(context_snippet("a\u0105b", 2, 1), "\u00ABa\u0105...\u00BB");
    EXPECT_EQ(context_snippet("abc", 99, 2), "\u00AB...bc\u00BB");

    EXPECT_EQ(truncate_with_ellipsis("abcdef", 3), "abc...");
    EXPECT_EQ(truncate_with_ellipsis("ąbc", 3), "ąbc");

    // Names and hex digits ignore case, but the input is not trimmed, so " red" falls back to
    // #eab308 like an unknown name or a code with five digits.
    const std::pair<const char*, const char*> colours[] = {
        {"Red", "#ef4444"},  {"GREY", "#6b7280"},  {"#ABC", "#abc"},     {"#abcd", "#abcd"},   {"#A0B1C2", "#a0b1c2"},
        {"#abcde", "#eab308"}, {"#xyz", "#eab308"}, {" red", "#eab308"}, {"magenta", "#eab308"},
    };
    for (const auto& [colour, code] : colours)
        EXPECT_EQ(normalize_color(colour), code) << colour;

    EXPECT_EQ(count_chars("zażółć"), 6u);
    EXPECT_EQ(estimate_tokens(0), 0u);
    EXPECT_EQ(estimate_tokens(5), 2u);
    // A quarter of 2^40 exceeds 32 bits, so the result stays at the largest 32-bit value instead
    // of wrapping round.
    EXPECT_EQ(estimate_tokens(std::size_t{1} << 40), 4294967295u);
    // 62.5 and 87.5 are exact halves, and both go to the even neighbour, 62 and 88. Rounding
    // halves up would give 63 for the first.
    EXPECT_EQ(format_percent(0.625), "62");
    EXPECT_EQ(format_percent(0.875), "88");
}

} // namespace
} // namespace ostrel::chat_tools
