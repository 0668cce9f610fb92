// Break opportunities in long unbroken runs: where they go, where they never go, and the spans
// that move with the text.

#include <gtest/gtest.h>

#include <string>

#include "export/pdf_renderer/long_runs.hpp"

namespace ostrel::pdf {
namespace {

const std::string kBreak = "\u200B";

std::string without_breaks(std::string text)
{
    for (auto at = text.find(kBreak); at != std::string::npos; at = text.find(kBreak, at))
        text.erase(at, kBreak.size());
    return text;
}

// The longest stretch of `text` between two opportunities or spaces, in characters.
std::size_t longest_stretch(const std::string& text)
{
    std::size_t longest = 0;
    std::size_t stretch = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (text.compare(at, kBreak.size(), kBreak) == 0 || text[at] == ' ') {
            stretch = 0;
            at += text[at] == ' ' ? 1 : kBreak.size();
            continue;
        }
        ++stretch;
        longest = std::max(longest, stretch);
        at += 1;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            ++at;
    }
    return longest;
}

TEST(LongRuns, ShortWordsAndBreakableScriptsAreLeftAlone)
{
    std::string chinese;
    for (int idx = 0; idx < 1'000; ++idx)
        chinese += "\u4e2d";
    EXPECT_EQ(break_long_runs(TextRun{chinese, {}}).text, chinese);
    const TextRun run{"Ordinary words, and one of " + std::string(kLongRun, 'x') + " letters.", {{SpanKind::Bold, 0, 8, {}}}};
    const TextRun out = break_long_runs(run);
    EXPECT_EQ(out.text, run.text);
    EXPECT_EQ(out.spans[0].end, 8u);
}

TEST(LongRuns, ALongRunGetsOpportunitiesAndKeepsItsText)
{
    for (const std::string unit : {"a", "\u00e9", "\u0639", "\u0915"}) {
        std::string word;
        for (int idx = 0; idx < 10'000; ++idx)
            word += unit;
        const TextRun out = break_long_runs(TextRun{"start " + word + " end", {}});
        EXPECT_EQ(without_breaks(out.text), "start " + word + " end") << unit;
        EXPECT_LE(longest_stretch(out.text), kLongRun) << unit;
    }
}

TEST(LongRuns, NoOpportunitySplitsACharacterCluster)
{
    // Each base letter followed by a combining acute accent; and letters joined by ZWJ.
    std::string accented;
    for (int idx = 0; idx < 500; ++idx)
        accented += "e\u0301";
    const TextRun out = break_long_runs(TextRun{accented, {}});
    EXPECT_NE(out.text, accented);
    EXPECT_EQ(out.text.find(kBreak + "\u0301"), std::string::npos);
    std::string joined;
    for (int idx = 0; idx < 200; ++idx)
        joined += "xa\u200D";
    const TextRun joined_out = break_long_runs(TextRun{joined, {}});
    EXPECT_NE(joined_out.text, joined);
    EXPECT_EQ(joined_out.text.find("\u200D" + kBreak), std::string::npos);
    EXPECT_EQ(joined_out.text.find(kBreak + "\u200D"), std::string::npos);
}

TEST(LongRuns, SpansMoveWithTheirText)
{
    const std::string word(300, 'q');
    const std::string text = "see " + word + " and more";
    const std::size_t word_start = 4;
    const std::size_t word_end = word_start + word.size();
    const TextRun out = break_long_runs(TextRun{text, {{SpanKind::Link, word_start, word_end, "https://x"},
                                                       {SpanKind::Bold, word_end + 1, text.size(), {}}}});
    ASSERT_EQ(out.spans.size(), 2u);
    EXPECT_EQ(without_breaks(out.text.substr(out.spans[0].start, out.spans[0].end - out.spans[0].start)), word);
    EXPECT_EQ(out.text.substr(out.spans[1].start, out.spans[1].end - out.spans[1].start), "and more");
    EXPECT_EQ(out.spans[0].uri, "https://x");
    // A run that went through once comes back as it is.
    const TextRun again = break_long_runs(out);
    EXPECT_EQ(again.text, out.text);
    EXPECT_EQ(again.spans[0].start, out.spans[0].start);
    EXPECT_EQ(again.spans[0].end, out.spans[0].end);
}

TEST(LongRuns, LongTextsAreLaidOutInPieces)
{
    const TextRun short_run{"short", {}};
    ASSERT_EQ(layout_pieces(short_run).size(), 1u);

    // No space anywhere: pieces of the limit, never inside a character, the text whole.
    std::string word;
    while (word.size() < 3 * kMaxPieceBytes)
        word += "\u00e9";
    std::string joined;
    for (const auto& piece : layout_pieces(TextRun{"a" + word, {}})) {
        EXPECT_LE(piece.text.size(), kMaxPieceBytes);
        EXPECT_NE(static_cast<unsigned char>(piece.text[0]) & 0xC0, 0x80u);
        joined += piece.text;
    }
    EXPECT_EQ(joined, "a" + word);

    // Words and lines: each piece ends after a space or where a line break stood; a span across a
    // boundary is in both pieces.
    std::string text;
    while (text.size() < 2 * kMaxPieceBytes)
        text += text.size() % 1000 < 10 ? "line end\n" : "some words ";
    const auto pieces = layout_pieces(TextRun{text, {{SpanKind::Bold, 0, text.size(), {}}}});
    ASSERT_GE(pieces.size(), 2u);
    std::size_t length = 0;
    for (std::size_t idx = 0; idx < pieces.size(); ++idx) {
        const auto& piece = pieces[idx];
        length += piece.text.size();
        ASSERT_EQ(piece.spans.size(), 1u);
        EXPECT_EQ(piece.spans[0].start, 0u);
        EXPECT_EQ(piece.spans[0].end, piece.text.size());
        if (idx + 1 < pieces.size()) {
            const bool after_line = text.compare(length, 1, "\n") == 0;
            EXPECT_TRUE(piece.text.ends_with(' ') || after_line) << idx;
            length += after_line ? 1 : 0;
        }
    }
    EXPECT_EQ(length, text.size());
}

} // namespace
} // namespace ostrel::pdf
