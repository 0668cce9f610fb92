// The section chunker: heading texts, heading paths, and the sections of small documents at small
// targets, byte for byte.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ostrels/batch/chunker.hpp"

namespace ostrel::batch {
namespace {

using Path = std::vector<std::string>;

// Index, total and token estimate are left out because the test derives them from the section's
// position, the number of sections and the raw size.
struct Expected {
    Path heading_path;
    std::string raw;
};

struct ChunkCase {
    std::string name;
    std::string text;
    std::uint32_t target;
    std::vector<Expected> sections;
};

// The parentheses matter: with braces the two arguments would be taken as a list of characters.
std::string repeat(char c, std::size_t count) { return std::string(count, c); }

std::vector<ChunkCase> chunk_cases()
{
    const std::string title_a_b = "# Title\n\nIntro.\n\n## A\n\nText a.\n\n## B\n\nText b.\n";
    const std::string front_matter = "---\nk: v\n---\n";
    // The four line breaks before "## A" have two sources. The first section ends right after
    // "Intro.", so the document's own blank line moves to the next section, and the chunker puts
    // two more between the carried text and the new text.
    const std::string title_a = "# Title\n\nIntro.\n\n\n\n## A\n\nText a.";

    // A closed section of 800 bytes is carried whole; one of 801 bytes carries at most its last
    // 800, from after the window's first sentence end when there is one.
    const std::string b_section = "## B\n" + repeat('z', 195) + "\n";
    // 5 + 100 + 2 + 692 + 1 = 800 bytes. With the 201 bytes of b_section the document has 1001,
    // just over the 1000 bytes of target 250, so it has to be cut in two.
    const std::string whole_800 = "## A\n" + repeat('x', 100) + ". " + repeat('y', 692) + "\n";
    const std::string ended_801 = "## A\n" + repeat('x', 100) + ". " + repeat('y', 693) + "\n";
    // 5 + 795 + 1 = 801 bytes with no sentence end, so the carried tail is cut by size and loses
    // just the first "#".
    const std::string plain_801 = "## A\n" + repeat('x', 795) + "\n";

    // A target of n allows 4 * n bytes of new text. In the packing case each heading section has 8
    // bytes, so A and B fill the 16 bytes of target 4 and C opens the next section. With target 1,
    // "abc" and a two-byte character make 5 bytes; a cut at 4 would split the character, so it
    // moves back to 3. In the two cases about text after the last sentence end, 3 of 27 bytes move
    // on while 16 of 25 stay.
    return {
        {"empty text", "", 10, {{{}, ""}}},
        {"a text that fits is one section whatever its headings", "# T\n\n## A\n\nOne.\n\n## B\n\nTwo.\n", 8,
         {{{"T"}, "# T\n\n## A\n\nOne.\n\n## B\n\nTwo.\n"}}},
        {"level-1 and level-3 headings only: cut at level 3", "# T\n\nIntro.\n### X\nAaaa.\n### Y\nBbbb.\n", 3,
         {{{"T"}, "# T\n\nIntro."},
          {{"T", "X"}, "# T\n\nIntro.\n\n\n### X\nAaaa."},
          {{"T", "Y"}, "# T\n\nIntro.\n\n\n### X\nAaaa.\n\n\n### Y\nBbbb.\n"}}},
        {"level-1 headings only: no cut at headings", "# A\nxx.\n# B\nyy.\n", 2,
         {{{"A"}, "# A\nxx."},
          {{"A"}, "# A\nxx.\n\n\n# B\nyy."},
          {{"A"}, "# A\nxx.\n\n\n# B\nyy.\n\n\n"}}},
        {"title, then level-2 headings A and B", title_a_b, 5,
         {{{"Title"}, "# Title\n\nIntro."},
          {{"Title", "A"}, title_a},
          {{"Title", "B"}, title_a + "\n\n\n\n## B\n\nText b.\n"}}},
        {"front matter before the title: no heading, an empty first path", front_matter + title_a_b, 8,
         {{{}, front_matter + "# Title\n\nIntro."},
          {{"Title", "A"}, front_matter + title_a},
          {{"Title", "B"}, front_matter + title_a + "\n\n\n\n## B\n\nText b.\n"}}},
        {"a section packed from several heading sections has the first one's path",
         "## A\nx.\n## B\ny.\n## C\nz.\n", 4,
         {{{"A"}, "## A\nx.\n## B\ny."}, {{"C"}, "## A\nx.\n## B\ny.\n\n\n## C\nz.\n"}}},
        {"a level-2 heading in a block quote cuts inside the line", "Intro.\n> ## Q\n> text.\n", 4,
         {{{}, "Intro."}, {{"Q"}, "Intro.\n\n\n> ## Q\n> text.\n"}}},
        {"a heading's attribute block is not part of its text", "## Intro {#intro .x}\nText.\n## Next\nMore.\n", 7,
         {{{"Intro"}, "## Intro {#intro .x}\nText."},
          {{"Next"}, "## Intro {#intro .x}\nText.\n\n\n## Next\nMore.\n"}}},
        {"no sentence end, no white space: target x 4 bytes, back to a character boundary", "abc\xC3\xA9" "fghij", 1,
         {{{}, "abc"}, {{}, "abc\n\n\xC3\xA9" "fg"}, {{}, "abc\n\n\xC3\xA9" "fg\n\nhij"}}},
        {"a target of 0 counts as 1", "abc\xC3\xA9" "fghij", 0,
         {{{}, "abc"}, {{}, "abc\n\n\xC3\xA9" "fg"}, {{}, "abc\n\n\xC3\xA9" "fg\n\nhij"}}},
        {"text after the last sentence end moves on when it is at most half", "## A\nOne two three four. x\n## B\nEnd.\n",
         7, {{{"A"}, "## A\nOne two three four."}, {{"B"}, "## A\nOne two three four.\n\n x\n## B\nEnd.\n"}}},
        {"text after the last sentence end stays when it is more than half", "## A\nOne. two three four\n## B\nEnd.\n",
         7, {{{"A"}, "## A\nOne. two three four\n"}, {{"B"}, "## A\nOne. two three four\n\n\n## B\nEnd.\n"}}},
        {"CR LF line ends make no paragraph break", "One. Two.\r\n\r\nThree.\r\n", 3,
         {{{}, "One. Two."}, {{}, "One. Two.\n\n\r\n\r\nThree.\r\n"}}},
        {"a closed section of 800 bytes is carried whole", whole_800 + b_section, 250,
         {{{"A"}, whole_800}, {{"B"}, whole_800 + "\n\n" + b_section}}},
        {"801 bytes: the tail starts after the window's first sentence end", ended_801 + b_section, 250,
         {{{"A"}, ended_801}, {{"B"}, repeat('y', 693) + "\n\n\n" + b_section}}},
        {"801 bytes without a sentence end: the last 800 bytes", plain_801 + b_section, 250,
         {{{"A"}, plain_801}, {{"B"}, plain_801.substr(1) + "\n\n" + b_section}}},
    };
}

TEST(Chunker, SmallDocumentsAtSmallTargets)
{
    for (const ChunkCase& test_case : chunk_cases()) {
        SCOPED_TRACE(test_case.name);
        const std::vector<BatchSection> sections = chunk_document_sections(test_case.text, test_case.target);
        // The loop indexes both lists with one counter, so unequal sizes must end the test here.
        ASSERT_EQ(sections.size(), test_case.sections.size());
        for (std::size_t section_idx = 0; section_idx < sections.size(); ++section_idx) {
            const BatchSection& section = sections[section_idx];
            EXPECT_EQ(section.heading_path, test_case.sections[section_idx].heading_path) << section_idx;
            EXPECT_EQ(section.raw, test_case.sections[section_idx].raw) << section_idx;
            EXPECT_EQ(section.index, section_idx);
            EXPECT_EQ(section.total, sections.size());
            // Written out and not taken from estimate_tokens, so the two check each other. The
            // carried prefix counts, so a section can exceed its target: 3 + 2 + 4 = 9 bytes give
            // 3 tokens at target 1.
            EXPECT_EQ(section.est_tokens, (section.raw.size() + 3) / 4);
        }
    }
}

TEST(Chunker, HeadingTextsAreTheirTextAndCodePieces)
{
    struct HeadingCase {
        std::string text;
        std::vector<HeadingEntry> headings;
    };
    // Each entry holds level, byte offset and text. The offset is that of the first "#", even
    // inside a quote: 5 bytes of "text" and its line break plus 2 for "> " give 7. Formulas, HTML
    // tags and footnote marks add nothing, which leaves two spaces after "Sum", and a line break
    // inside a heading vanishes as in "oneline". Front matter must be recognised first, because
    // "title: x" above "---" would otherwise read as a heading.
    const HeadingCase cases[] = {
        {"# A *b* `c` [d](http://x) ![e](y.png)\n", {{1, 0, "A b c d e"}}},
        {"## Q \"x\" -- y\n", {{2, 0, "Q \xE2\x80\x9Cx\xE2\x80\x9D \xE2\x80\x93 y"}}},
        {"## [[Page|Label]] and x^2^\n", {{2, 0, "Label and x2"}}},
        {"## Sum $a+b$ <b>bold</b>[^1]\n\n[^1]: note\n", {{2, 0, "Sum  bold"}}},
        {"Line one\nline two\n===\n", {{1, 0, "Line oneline two"}}},
        {"## Intro {#intro .x}\n", {{2, 0, "Intro"}}},
        {"##\n", {{2, 0, ""}}},
        {"text\n> ## Q\n", {{2, 7, "Q"}}},
        {"---\ntitle: x\n---\nBody.\n", {}},
        {"+++\ntitle = 'x'\n+++\n## A\n", {{2, 20, "A"}}},
        {"```\n# not a heading\n```\n", {}},
    };
    for (const HeadingCase& test_case : cases)
        EXPECT_EQ(document_headings(test_case.text), test_case.headings) << test_case.text;
}

TEST(Chunker, HeadingPathsCloseTheSameAndDeeperLevels)
{
    // B at level 2 closes C at level 3, so offset 25 gives T, B; D then opens below B, and U at
    // level 1 closes everything. A heading counts from its own offset on: 9 is still T alone, 10
    // is already T, C.
    const std::vector<HeadingEntry> headings = {{1, 0, "T"}, {3, 10, "C"}, {2, 20, "B"}, {3, 30, "D"}, {1, 40, "U"}};
    const std::pair<std::size_t, Path> cases[] = {
        {0, {"T"}},       {9, {"T"}},           {10, {"T", "C"}},
        {25, {"T", "B"}}, {30, {"T", "B", "D"}}, {45, {"U"}},
    };
    // One cursor serves all the cases, and their offsets rise. Keep that order when adding a case,
    // since the cursor lives on between calls.
    HeadingPathCursor cursor(headings);
    for (const auto& [offset, path] : cases) {
        EXPECT_EQ(heading_path_at(headings, offset), path) << offset;
        EXPECT_EQ(cursor.path_at(offset), path) << offset;
    }
    // Before the first heading the path is empty.
    EXPECT_EQ(heading_path_at(std::vector<HeadingEntry>{{2, 5, "A"}}, 4), Path{});
}

TEST(Chunker, TokenEstimateRoundsUpAndSaturates)
{
    EXPECT_EQ(estimate_tokens(0), 0u);
    EXPECT_EQ(estimate_tokens(1), 1u);
    EXPECT_EQ(estimate_tokens(8), 2u);
    EXPECT_EQ(estimate_tokens(9), 3u);
    // The product needs a 64-bit size_t. It is the largest size whose estimate still fits 32 bits;
    // one byte more would round up to 4294967296, so the estimate stays at the maximum and does
    // not wrap to 0.
    EXPECT_EQ(estimate_tokens(std::size_t{4} * 4294967295u), 4294967295u);
    EXPECT_EQ(estimate_tokens(std::size_t{4} * 4294967295u + 1), 4294967295u);
}

} // namespace
} // namespace ostrel::batch
