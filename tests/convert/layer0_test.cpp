// Layer 0: the first guess at a document's type and language from its Markdown and file name.

#include <gtest/gtest.h>

#include "convert/layer0/layer0.hpp"

namespace ostrel::convert {
namespace {

// A count of zero or less gives an empty string, as the loop body does not run.
std::string repeat(const std::string& piece, int times)
{
    std::string out;
    for (int index = 0; index < times; ++index)
        out += piece;
    return out;
}

// An empty optional in the last two fields is an expectation in itself: the guess must stay unset,
// and any value there fails the case.
struct Layer0Case {
    const char* name;
    std::string markdown;
    std::string file_name;
    std::optional<std::string> document_type;
    std::optional<std::string> language;
};

TEST(Layer0, TypeAndLanguageTable)
{
    // Holds 14 letters ten times over, 140 in all, so a case that appends it clears the minimum
    // that the 49-letter case misses. It also dilutes accents: the two in "Protokół odbioru" are 2
    // of 155 letters, about 0.013, still above the 0.01 that Polish must exceed.
    const std::string english = repeat("plain words here ", 10);
    // The boundary rows depend on exact lengths. "invoice" plus 42 letters makes 49; 49 letters
    // plus one Polish letter is 1/50 = 0.02; 99 plus one is 1/100, which must not count. Changing
    // a repeat count moves a row off its boundary.
    const Layer0Case cases[] = {
        {"white space only", " \n\t ", "umowa.docx", std::nullopt, std::nullopt},
        {"49 letters: no language, type still found", "invoice " + repeat("x", 42), "", "invoice", std::nullopt},
        {"polish share 0.02", repeat("a", 49) + "\xC4\x85", "", std::nullopt, "pl"},
        {"polish share exactly 0.01 is not enough", repeat("a", 99) + "\xC4\x85", "", std::nullopt, "en"},
        {"german before french", repeat("a", 40) + "\xC3\xA4\xC3\xB6\xC3\xA9\xC3\xA9" + repeat("b", 20), "", std::nullopt, "de"},
        {"french", repeat("a", 60) + "\xC3\xA9\xC3\xA8", "", std::nullopt, "fr"},
        {"cyrillic: letters but no ascii", repeat("\xD0\xB4", 2000), "", std::nullopt, std::nullopt},
        {"english", english, "", std::nullopt, "en"},
        {"level-one heading", "# Umowa najmu lokalu\n\n" + english, "", "contract", "en"},
        {"second-level heading, keyword in the opening", "## Umowa najmu\n\n" + english, "", "contract", "en"},
        {"keyword beyond the opening is not seen", repeat("z", 600) + " invoice", "", std::nullopt, "en"},
        {"heading found beyond the opening", repeat("z\n", 400) + "# The Invoice\r\n", "", "invoice", "en"},
        {"file name decides", english, "cv.pdf", "resume", "en"},
        {"file name with an earlier row in the text", "# Raport\n" + english, "umowa_najmu.docx", "contract", "en"},
        {"substring inside a longer word", "special " + english, "", "specification", "en"},
        {"earlier row wins", "# Minutes of the policy meeting\n" + english, "", "meeting_notes", "en"},
        {"acceptance protocol is typed as meeting notes", "# Protokół odbioru\n" + english, "", "meeting_notes", "pl"},
        {"full lower-casing", "# UMOWA\n" + english, "", "contract", "en"},
    };
    for (const auto& item : cases) {
        const DocumentMemoryBlock block = bootstrap_layer0_memory(item.markdown, item.file_name);
        // The case name is streamed because the failing line is the same for the whole table.
        EXPECT_EQ(block.document_type, item.document_type) << item.name;
        EXPECT_EQ(block.language, item.language) << item.name;
        // Layer 0 may fill just the type and the language; the other fields must be left empty.
        EXPECT_FALSE(block.tone || block.focus || !block.constraints.empty()) << item.name;
    }
}

} // namespace
} // namespace ostrel::convert
