// Numbered ODT lists through the import command, on packages the tests write: a level that its list
// style numbers is written with the document's own numbers (start values, continued lists, nesting),
// as an ordered item where Markdown can write the number and after a bullet where it cannot;
// bulleted levels stay bullets.

#include <gtest/gtest.h>

#include "convert_fixture.hpp"
#include "odt_fixture.hpp"

namespace ostrel::convert::odt_lists_test {

using nlohmann::json;

// `more` is pasted in right after the format's closing quote, so it has to start with a space and
// hold complete attributes; nothing is escaped. An empty `format` makes a numbered level that
// shows no number, which the Unnumbered style relies on.
std::string number_level(int level, const std::string& format, const std::string& more = "")
{
    return "<text:list-level-style-number text:level=\"" + std::to_string(level) + "\" style:num-format=\"" + format +
           "\"" + more + "/>";
}
std::string bullet_level(int level)
{
    return "<text:list-level-style-bullet text:level=\"" + std::to_string(level) + "\" text:bullet-char=\"\u2022\"/>";
}
// A list picks this style by giving `name` in text:style-name (see styled). `levels` is a run of
// number_level and bullet_level results, each carrying its own level number.
std::string list_style(const std::string& name, const std::string& levels)
{
    return "<text:list-style style:name=\"" + name + "\">" + levels + "</text:list-style>";
}

// Clauses numbered 1. with (a) below and i. below that; steps from 3); sections showing 1.1.; a
// bullet with numbers under it; letters running past z.
const std::string kAutomaticStyles =
    list_style("Clauses", number_level(1, "1", " style:num-suffix=\".\"") +
                              number_level(2, "a", " style:num-prefix=\"(\" style:num-suffix=\")\"") +
                              number_level(3, "i", " style:num-suffix=\".\"")) +
    list_style("Steps", number_level(1, "1", " style:num-suffix=\")\" text:start-value=\"3\"")) +
    list_style("Sections", number_level(1, "1", " style:num-suffix=\".\"") +
                               number_level(2, "1", " style:num-suffix=\".\" text:display-levels=\"2\"")) +
    list_style("Dots", bullet_level(1) + number_level(2, "1", " style:num-suffix=\".\"")) +
    list_style("Letters", number_level(1, "A", " style:num-suffix=\".\" text:start-value=\"26\"")) +
    list_style("Unnumbered", number_level(1, "", " style:num-suffix=\".\"")) +
    list_style("Long", number_level(1, "1", " style:num-prefix=\"" + std::string(62, 'x') + "\u00E9\u00E9\""));

std::string paragraph(const std::string& text) { return "<text:p>" + text + "</text:p>"; }
// `inner` comes after the item's own paragraph, so a nested list follows the text it belongs to.
// Items of another shape, with a paragraph after the nested list or with no paragraph, are spelled
// out by hand in the cases.
std::string item(const std::string& text, const std::string& inner = "", const std::string& attributes = "")
{
    return "<text:list-item" + attributes + ">" + paragraph(text) + inner + "</text:list-item>";
}
// Nested lists are built without attributes: they take their style from the list around them and
// their level from their depth, so a list inside a Clauses list is lettered by its level 2.
std::string list(const std::string& items, const std::string& attributes = "")
{
    return "<text:list" + attributes + ">" + items + "</text:list>";
}
// The leading space lets the result stand directly after the tag name and be joined with further
// attributes.
std::string styled(const std::string& style) { return " text:style-name=\"" + style + "\""; }

// `markdown` is compared with the whole converted content, so it ends without a newline.
struct ListCase {
    const char* name;
    std::string body;
    std::string markdown;
};

class OdtListsTest : public testing::ConvertTest {
protected:
    std::string markdown_of(const std::string& body)
    {
        // One test converts many bodies, so the counter gives each package its own file:
        // lists-0.odt, lists-1.odt and so on.
        const auto path = workspace() / ("lists-" + std::to_string(m_files++) + ".odt");
        // Lease is defined in styles.xml alone, while the other styles are automatic ones in
        // content.xml, so a list in Lease is numbered only if styles.xml is read too.
        testing::write_odt_fixture(
            path, testing::odt_content_xml(body, kAutomaticStyles),
            {{"styles.xml", testing::odt_styles_xml(list_style("Lease", number_level(1, "1", " style:num-suffix=\".\"")))}});
        return ok("convert_for_import", {{"path", path.string()}})["content"];
    }

private:
    int m_files = 0;
};

// An item counts even when it has no line of its own: the first item of the last case holds only a
// list, and the item after it is still 2. The Long prefix is 62 one-byte letters and two two-byte
// ones, 66 bytes; the expected text keeps 64 of them, so no character is split.
TEST_F(OdtListsTest, NumberedLevelsKeepTheDocumentsNumbers)
{
    // Nested lines are indented by the width of the marker above them: three spaces under "1. ",
    // two more under "- ". Letters starts at 26, which is Z, so 27 and 28 give AA and AB. With
    // continue-numbering, "third" is 1 because the list just before it has the style Steps; with
    // continue-list, list1 ended at 2, so "c" is 3 although another list stands between.
    const ListCase cases[] = {
        {"numbers, letters in parentheses and roman numerals, nested under their items",
         list(item("The tenant shall pay the rent.",
                   list(item("on the first day;") + item("by transfer.", list(item("to the account below."))))) +
                  item("The landlord shall repair the roof."),
              styled("Clauses")),
         "1. The tenant shall pay the rent.\n"
         "   - (a) on the first day;\n"
         "   - (b) by transfer.\n"
         "     - i. to the account below.\n"
         "2. The landlord shall repair the roof."},
        {"a nested level starts again under each item",
         list(item("one", list(item("x"))) + item("two", list(item("y"))), styled("Clauses")),
         "1. one\n   - (a) x\n2. two\n   - (a) y"},
        {"a list goes on from the list before it when that has its style",
         list(item("first"), styled("Clauses")) + paragraph("between") +
             list(item("second"), styled("Clauses") + " text:continue-numbering=\"true\"") +
             list(item("step"), styled("Steps")) +
             list(item("third"), styled("Clauses") + " text:continue-numbering=\"true\""),
         "1. first\n\nbetween\n\n2. second\n\n3) step\n\n1. third"},
        {"without it a list starts again",
         list(item("first"), styled("Clauses")) + paragraph("between") + list(item("again"), styled("Clauses")),
         "1. first\n\nbetween\n\n1. again"},
        {"a list goes on from the list its continue-list names",
         list(item("a") + item("b"), styled("Clauses") + " xml:id=\"list1\"") + list(item("other"), styled("Clauses")) +
             list(item("c"), styled("Clauses") + " text:continue-list=\"list1\""),
         "1. a\n2. b\n\n1. other\n\n3. c"},
        {"the style's start value, an item's own, and a parenthesis after the number",
         list(item("Third step.") + item("Fourth step.") + item("Ninth step.", "", " text:start-value=\"9\""),
              styled("Steps")),
         "3) Third step.\n4) Fourth step.\n9) Ninth step."},
        {"a level that shows the numbers above it",
         list(item("Scope", list(item("Purpose") + item("Terms"))), styled("Sections")),
         "1. Scope\n   - 1.1. Purpose\n   - 1.2. Terms"},
        {"bullets stay bullets, and a numbered level under one stands under its text",
         list(item("A bullet", list(item("numbered") + item("again"))) + item("Another bullet"), styled("Dots")),
         "- A bullet\n  1. numbered\n  2. again\n- Another bullet"},
        {"letters run on past z", list(item("y") + item("z") + item("aa"), styled("Letters")),
         "- Z. y\n- AA. z\n- AB. aa"},
        {"a style of styles.xml numbers too", list(item("x") + item("y"), styled("Lease")), "1. x\n2. y"},
        {"a level that shows no number, an unknown style and no style are bulleted",
         list(item("a"), styled("Unnumbered")) + list(item("b"), styled("Missing")) + list(item("c")),
         "- a\n\n- b\n\n- c"},
        {"a long prefix is cut short, between characters", list(item("clause"), styled("Long")),
         "- " + std::string(62, 'x') + "\u00E9" "1 clause"},
        {"a list header has no number",
         list("<text:list-header>" + paragraph("Header") + "</text:list-header>" + item("entry"), styled("Clauses")),
         "- Header\n1. entry"},
        {"an item's paragraph after its nested list stays in the item",
         list("<text:list-item>" + paragraph("Rent") + list(item("monthly")) + paragraph("Paid in advance.") +
                  "</text:list-item>" + item("Repairs"),
              styled("Clauses")),
         "1. Rent\n   - (a) monthly\n\n   Paid in advance.\n\n2. Repairs"},
        {"an item holding only a list counts, unseen",
         list("<text:list-item>" + list(item("inner")) + "</text:list-item>" + item("outer"), styled("Clauses")),
         "- (a) inner\n2. outer"},
    };
    // EXPECT lets the remaining cases run after a failure, and the name tells which one failed.
    for (const ListCase& one : cases)
        EXPECT_EQ(markdown_of(one.body), one.markdown) << one.name;
}

} // namespace ostrel::convert::odt_lists_test
