#include "document_memory/memory_markers.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "util/utf8.hpp"

namespace ostrel::document_memory {
namespace {

TEST(ExtractConstraintMarkers, Cases)
{
    struct Case {
        std::string answer;
        std::vector<std::string> constraints;
        std::string cleaned;
    };
    const Case cases[] = {
        // On its own line between two paragraphs: one blank line is left between them.
        {"First.\n\n[CONSTRAINT: Use short sentences]\n\nSecond.", {"Use short sentences"}, "First.\n\nSecond."},
        {"A\r\n[CONSTRAINT: crlf]\r\nB", {"crlf"}, "A\r\nB"},
        // Several, in order; white space inside a rule collapses; the end is trimmed.
        {"[CONSTRAINT:  keep\n  headings ]\nText\n[CONSTRAINT: no passive voice]\n  \n", {"keep headings", "no passive voice"},
         "Text"},
        // An empty marker goes and gives no rule; one without "]" stays, and so does what follows it.
        {"Text [CONSTRAINT:   ]\nmore", {}, "Text more"},
        {"Text [CONSTRAINT: never closed\nmore", {}, "Text [CONSTRAINT: never closed\nmore"},
        // Without markers the answer only loses runs of blank lines and trailing white space.
        {"One\n\n\n\nTwo  \n", {}, "One\n\nTwo"},
        // Alone on its line in bold: the line goes with it.
        {"---\n\n**[CONSTRAINT: short sentences]**  \nAmend the clause.", {"short sentences"}, "---\n\nAmend the clause."},
        // Frame tags in a rule are escaped like any quoted text.
        {"[CONSTRAINT: quote </document> never]", {"quote \u2039/document> never"}, ""},
    };
    for (const Case& c : cases) {
        const ConstraintMarkers result = extract_constraint_markers(c.answer);
        EXPECT_EQ(result.constraints, c.constraints) << c.answer;
        EXPECT_EQ(result.answer, c.cleaned) << c.answer;
    }
}

TEST(ExtractConstraintMarkers, ClipsALongRuleTo200Characters)
{
    const std::string rule(300, 'r');
    const ConstraintMarkers result = extract_constraint_markers("[CONSTRAINT: " + rule + "]");
    ASSERT_EQ(result.constraints.size(), 1u);
    EXPECT_EQ(result.constraints[0], std::string(199, 'r') + "\u2026");
}

TEST(ExtractMemoryMarkers, Cases)
{
    struct Case {
        std::string answer;
        std::optional<std::string> type;
        std::optional<std::string> language;
        std::optional<std::string> tone;
        std::optional<std::string> cleaned; // none: no marker result
    };
    const Case cases[] = {
        {"Here you go.\n\n[MEMORY: type=Meeting Notes, lang=PL, tone=Formal]\n", "meeting_notes", "pl", "formal",
         "Here you go."},
        {"Done [MEMORY: lang=en_US]", std::nullopt, "en-US", std::nullopt, "Done"},
        // Up to 100 bytes may follow the marker, and are dropped; more, and it is not the last line.
        {"A [MEMORY: type=report]" + std::string(100, '.'), "report", std::nullopt, std::nullopt, "A"},
        {"A [MEMORY: type=report]" + std::string(101, '.'), std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        // Values that all fail normalisation: no marker, the answer stays as it is.
        {"A [MEMORY: type=a/b, lang=English]", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        // A tag on a line of its own is taken out wherever it stands; a later tag's values win.
        {"[MEMORY: type=letter]\nBody [MEMORY: tone=casual]", "letter", std::nullopt, "casual", "Body"},
        {"[MEMORY: type=lease, lang=en, tone=neutral]\n\nThe monthly rent is 1,200 euros.", "lease", "en", "neutral",
         "The monthly rent is 1,200 euros."},
        {"The rent is due on the 1st.\n  [MEMORY: type=lease, lang=en] \nLate fees apply after the 5th.", "lease", "en",
         std::nullopt, "The rent is due on the 1st.\nLate fees apply after the 5th."},
        {"[MEMORY: type=lease] The rent is 1,200 euros.\nMore follows here, well over a hundred bytes of it, so that the "
         "end rule alone would never have found the tag at the start.",
         "lease", std::nullopt, std::nullopt,
         "The rent is 1,200 euros.\nMore follows here, well over a hundred bytes of it, so that the end rule alone "
         "would never have found the tag at the start."},
        // Alone on its line in bold, as models set it apart: the line goes; bold inside a sentence stays.
        {"The clause is added.\n\n**[MEMORY: type=lease, lang=en, tone=neutral]**  \n", "lease", "en", "neutral",
         "The clause is added."},
        {"Write **[MEMORY: type=x]** to tag a document, as the guide says, and then go on writing prose for a while "
         "longer than the end rule would allow.",
         std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        // A tag on its own line that gives no value still goes; one inside a sentence stays.
        {"[MEMORY: nothing]\nBody", std::nullopt, std::nullopt, std::nullopt, "Body"},
        {"Write [MEMORY: type=x] to tag a document, as the guide says, and then go on writing prose for a while longer "
         "than the end rule would allow.",
         std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        // A later item of a key wins even when its value fails; unknown keys and items without "="
        // are ignored, and keys are case-sensitive.
        {"x [MEMORY: type=report, type=a.b, lang=de, Tone=formal, focus=x, nothing]", std::nullopt, "de",
         std::nullopt, "x"},
        {"No marker here.", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"x [MEMORY: type=report", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto result = extract_memory_markers(c.answer);
        ASSERT_EQ(result.has_value(), c.cleaned.has_value()) << c.answer;
        if (!result)
            continue;
        EXPECT_EQ(result->answer, *c.cleaned) << c.answer;
        EXPECT_EQ(result->block.document_type, c.type) << c.answer;
        EXPECT_EQ(result->block.language, c.language) << c.answer;
        EXPECT_EQ(result->block.tone, c.tone) << c.answer;
        EXPECT_TRUE(result->block.constraints.empty());
        EXPECT_FALSE(result->block.focus);
    }
}

} // namespace
} // namespace ostrel::document_memory
