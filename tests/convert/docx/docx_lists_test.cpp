// Numbered and bulleted DOCX lists through the import command: on packages the tests write, each
// paragraph's level and its list's numbering give a nested list with the document's own numbers
// (start values, start overrides, lists that go on past a paragraph), as an ordered item where
// Markdown can write the number and after a bullet where it cannot; and on the producer corpus, the
// lists pandoc and LibreOffice Writer write read as the same lists.

#include <filesystem>

#include <gtest/gtest.h>

#include "convert/convert_fixture.hpp"
#include "convert/docx/docx_package.hpp"

namespace ostrel::convert::docx_lists_test {

namespace fs = std::filesystem;
using namespace testing::docx;

// Builds one numbering level. `more` takes extra elements such as a start value or `w:isLgl`. In
// `text`, `%1` stands for the number of level 0, `%2` for that of level 1, and so on. The strings
// go into the XML as they are, so they must not hold characters that need escaping.
std::string level(int ilvl, const std::string& format, const std::string& text, const std::string& more = "")
{
    return "<w:lvl w:ilvl=\"" + std::to_string(ilvl) + "\">" + more + "<w:numFmt w:val=\"" + format +
           "\"/><w:lvlText w:val=\"" + text + "\"/></w:lvl>";
}
std::string abstract_num(int id, const std::string& levels)
{
    return "<w:abstractNum w:abstractNumId=\"" + std::to_string(id) + "\">" + levels + "</w:abstractNum>";
}
// Ties a list id to an abstract list. Two ids may share one abstract list and differ in
// `overrides`, as lists 2 and 3 do.
std::string num(int id, int abstract_id, const std::string& overrides = "")
{
    return "<w:num w:numId=\"" + std::to_string(id) + "\"><w:abstractNumId w:val=\"" + std::to_string(abstract_id) +
           "\"/>" + overrides + "</w:num>";
}
std::string start(int value) { return "<w:start w:val=\"" + std::to_string(value) + "\"/>"; }

// The lists of the cases, one numId each: 1 clauses (1. with (a) below and i. below that); 2 steps
// from 3) and 3 the same steps with a start override of 9; 4 sections showing 1.1.; 5 a bullet
// with numbers under it; 6 numbers from 9; 7 a level showing the number of the level above;
// 8 zero-padded numbers, roman numerals and legal numbering; 9 a level without a number; 10
// numbers of ten digits.
const std::string kNumbering = numbering(
    abstract_num(1, level(0, "decimal", "%1.") + level(1, "lowerLetter", "(%2)") + level(2, "lowerRoman", "%3.")) +
    abstract_num(2, level(0, "decimal", "%1)", start(3))) +
    abstract_num(3, level(0, "decimal", "%1.") + level(1, "decimal", "%1.%2.")) +
    abstract_num(4, level(0, "bullet", "\xEF\x82\xB7") + level(1, "decimal", "%2.")) +
    abstract_num(5, level(0, "decimal", "%1.", start(9)) + level(1, "lowerLetter", "(%2)")) +
    abstract_num(6, level(0, "decimal", "%1.") + level(1, "decimal", "%1.")) +
    abstract_num(7, level(0, "decimalZero", "%1.") + level(1, "upperRoman", "%2.") +
                        level(2, "decimal", "%2.%3.", "<w:isLgl/>")) +
    abstract_num(8, level(0, "none", "")) + abstract_num(9, level(0, "decimal", "%1.", start(999'999'999))) +
    num(1, 1) + num(2, 2) + num(3, 2, "<w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"9\"/></w:lvlOverride>") +
    num(4, 3) + num(5, 4) + num(6, 5) + num(7, 6) + num(8, 7) + num(9, 8) + num(10, 9));

// One list paragraph; `ilvl` counts from 0, so 1 is the first nested level.
std::string item(const std::string& text, int num_id, int ilvl) { return paragraph(run(text), numbered(num_id, ilvl)); }

class DocxListsTest : public testing::ConvertTest {
protected:
    // Converts a body together with the shared numbering part and returns its Markdown. Each call
    // writes a new package, so the counters of one case cannot carry over into the next.
    std::string markdown_of(const std::string& body)
    {
        const fs::path path = outside() / ("lists-" + std::to_string(m_files++) + ".docx");
        testing::write_zip_fixture(path, {{"word/document.xml", document(body)}, {"word/numbering.xml", kNumbering}});
        return ok("convert_for_import", {{"path", path.string()}})["content"];
    }

private:
    // Gives each package of a test its own name; GoogleTest builds a new fixture for each test, so
    // it starts at 0 again.
    int m_files = 0;
};

TEST_F(DocxListsTest, LevelsAndNumberingGiveNestedListsWithTheDocumentsNumbers)
{
    struct Case {
        const char* name;
        std::string body;
        std::string markdown;
    };
    const Case cases[] = {
        {"numbers, letters in parentheses and roman numerals, nested under their items",
         item("The tenant shall pay the rent.", 1, 0) + item("on the first day;", 1, 1) + item("by transfer.", 1, 1) +
             item("to the account below.", 1, 2) + item("The landlord shall repair the roof.", 1, 0),
         "1. The tenant shall pay the rent.\n"
         "   - (a) on the first day;\n"
         "   - (b) by transfer.\n"
         "     - i. to the account below.\n"
         "2. The landlord shall repair the roof."},
        {"a nested level starts again under each item", item("one", 1, 0) + item("x", 1, 1) + item("two", 1, 0) + item("y", 1, 1),
         "1. one\n   - (a) x\n2. two\n   - (a) y"},
        {"a list goes on past a paragraph between its items",
         item("first", 1, 0) + paragraph(run("between")) + item("second", 1, 0), "1. first\n\nbetween\n\n2. second"},
        {"the level's start value, a start override and a parenthesis after the number",
         item("Third step.", 2, 0) + item("Fourth step.", 2, 0) + item("Ninth step.", 3, 0),
         "3) Third step.\n4) Fourth step.\n9) Ninth step."},
        {"a level that shows the numbers above it", item("Scope", 4, 0) + item("Purpose", 4, 1) + item("Terms", 4, 1),
         "1. Scope\n   - 1.1. Purpose\n   - 1.2. Terms"},
        {"bullets stay bullets, and a numbered level under one stands under its text",
         item("A bullet", 5, 0) + item("numbered", 5, 1) + item("again", 5, 1) + item("Another bullet", 5, 0),
         "- A bullet\n  1. numbered\n  2. again\n- Another bullet"},
        {"items nest under the text of a wide number", item("nine", 6, 0) + item("ten", 6, 0) + item("under ten", 6, 1),
         "9. nine\n10. ten\n    - (a) under ten"},
        {"an item with no item above it starts at the left, and one two levels down nests one step",
         paragraph(run("Steps:")) + item("skipped a level", 1, 1) + item("top", 1, 0) + item("two down", 1, 2),
         "Steps:\n\n- (a) skipped a level\n1. top\n   - i. two down"},
        {"a level showing the number above it is a label, escaped where it would read as a number",
         item("top", 7, 0) + item("under", 7, 1), "1. top\n   - 1\\. under"},
        {"zero-padded numbers, roman numerals and legal numbering are labels",
         item("padded", 8, 0) + item("roman", 8, 1) + item("legal", 8, 2), "- 01\\. padded\n  - I. roman\n    - 1.1. legal"},
        {"a level without a number is bulleted", item("plain", 9, 0), "- plain"},
        {"numbers past nine digits are labels", item("last", 10, 0) + item("past", 10, 0),
         "999999999. last\n- 1000000000. past"},
        {"a heading and a cell keep the number before their text",
         paragraph(run("Scope"), styled("Heading2") + numbered(1, 0)) + table(row(cell(item("in a cell", 1, 0)))),
         "## 1. Scope\n\n| 2. in a cell |\n| --- |"},
    };
    // A failure that is not fatal lets the remaining cases run, and the name tells which one
    // broke.
    for (const Case& one : cases)
        EXPECT_EQ(markdown_of(one.body), one.markdown) << one.name;
}

// Checks lists as real producers write them, where styles and numbering parts are not shaped by
// the helpers above.
TEST_F(DocxListsTest, TheProducersListsReadAsTheirSourcesLists)
{
    struct Case {
        const char* document;
        std::string lists;
    };
    // Each text is a fragment of the converted document, so it must match exactly, with blank
    // lines and indentation, but may stand anywhere. The letters with a parenthesis and the roman
    // numerals come after bullets, since Markdown has no such markers. The "iv." and "v." items
    // show a list that starts at 4, and the pandoc list that starts at 5 follows the bullets
    // without a blank line.
    const Case cases[] = {
        {"field-report.pandoc.docx",
         "1. Level the gauge base.\n2. Pour the reference volume:\n   1. First pour of 100 ml.\n"
         "   2. Second pour of 250 ml.\n3. Read the scale and write down the level.\n\n"},
        {"gauge-setup.pandoc.docx", "- Rain cover\n  - Small\n  - Large\n5. Fifth clause starts here.\n6. Sixth clause."},
        {"station-log.writer.docx",
         "- a) Brush the funnel.\n- b) Rinse the bucket.\n- c) Dry the scale glass.\n\n"
         "Faults found in the season, numbered on from the last log:\n\n- iv. A cracked bucket.\n- v. A bent funnel rim.\n"},
        {"lease-clauses.writer.docx",
         "1. The tenant shall pay the rent.\n   - (a) on the first day of the month;\n   - (b) by bank transfer.\n"
         "     - i. to the account named below.\n2. The landlord shall repair the roof.\n\nAn interruption.\n\n"
         "3. The tenant shall keep the garden.\n3) Third step.\n4) Fourth step.\n9) Ninth step.\n1. Scope\n"
         "   - 1.1. Purpose\n   - 1.2. Terms\n- A bullet\n  1. numbered under it\n  2. and again\n- Another bullet"},
    };
    // The macro has to expand to the path of the corpus directory, which the build supplies.
    const fs::path corpus = OSTREL_PRODUCER_CORPUS;
    for (const Case& one : cases) {
        const std::string content = ok("convert_for_import", {{"path", (corpus / one.document).string()}})["content"];
        // The whole content is printed on failure, because a failed search alone would not show
        // how the list differs.
        EXPECT_NE(content.find(one.lists), std::string::npos) << one.document << "\n" << content;
    }
}

} // namespace ostrel::convert::docx_lists_test
