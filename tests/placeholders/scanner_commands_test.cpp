// The scanner through extract_placeholders and has_placeholders, as the page calls them: one
// table of small texts, each with the placeholders it must give, written compactly as
// "NAME type h<start>-<end> b<start>-<end>; ..." (h handlebars, b bracket; UTF-8 byte offsets).

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "placeholders_fixture.hpp"

namespace ostrel::testing {
namespace {

// An empty expected text means that no placeholder may be found, and it also decides the answer
// wanted from has_placeholders.
struct ScanCase {
    const char* what;
    std::string text;
    std::string expected;
};

// Puts the answer into the compact form of the table, keeping its order, so a comparison also
// checks the order of placeholders and occurrences. "[A:choice]" becomes "A choice b0-10"; the end
// offset is one past the last byte.
std::string describe(const nlohmann::ordered_json& placeholders)
{
    std::string out;
    for (const auto& placeholder : placeholders) {
        if (!out.empty())
            out += "; ";
        out += placeholder["name"].get<std::string>() + " " + placeholder["placeholderType"].get<std::string>();
        for (const auto& occurrence : placeholder["occurrences"]) {
            out += occurrence["format"] == "handlebars" ? " h" : " b";
            out += std::to_string(occurrence["start"].get<std::uint64_t>()) + "-" +
                   std::to_string(occurrence["end"].get<std::uint64_t>());
        }
    }
    return out;
}

const std::vector<ScanCase>& scan_cases()
{
    // Offsets count bytes: in "Ł {{ŻÓŁW}}" the Ł takes two and the space one, so the start is 3,
    // and the 11 bytes of the placeholder end at 14. A name's type comes from its first explicit
    // suffix, yet later occurrences with other suffixes are still listed. An unclosed fence hides
    // everything to the end of the text at top level, but inside a quote or list item it ends with
    // that container. Four spaces make code after a blank line, not when they continue a
    // paragraph.
    static const std::vector<ScanCase> cases = {
        {"both syntaxes, one name", "Dear {{CLIENT}}, see [CLIENT] by {{DUE:date}}.", "CLIENT text h5-15 b21-29; DUE date h33-45"},
        {"no placeholders", "{{Client}} {{ A }} {{_X}} {{1X}} [x] [ ] [see art. 5] {{A-B}} {{A.B}}", ""},
        {"link and image texts", "[PDF](file.pdf) ![LOGO](logo.png)", "PDF text b0-5; LOGO text b17-23"},
        {"reference definition", "[NOTE]: http://example.com\n", "NOTE text b0-6"},
        {"ticked task item", "- [X] done\n- [x] open\n", "X text b2-5"},
        {"suffixes", "{{NAME:Date}} {{NAME:}} {{NAME:a b}} {{NAME:text}} {{NAME:currency}}", "NAME text h37-50 h51-68"},
        {"first explicit suffix decides", "{{A}} [A:money] {{A:date}}", "A money h0-5 b6-15 h16-26"},
        {"triple braces", "{{{NAME}}}", "NAME text h1-9"},
        {"no escape", "\\{{A}} \\[B]", "A text h1-6; B text b8-11"},
        {"backtick fence", "```\n{{A}}\n```\n{{B}}", "B text h14-19"},
        {"tilde fence", "~~~~\n[A]\n~~~~\nx", ""},
        {"indented block", "para\n\n    {{A}}\n", ""},
        {"tab-indented block", "para\n\n\t{{A}}\n[B]", "B text b13-16"},
        {"indented block in an item", "-     {{A}}\n\n[B]", "B text b13-16"},
        {"indented block in a quote", ">     {{A}}\n\n[B]", "B text b13-16"},
        {"code span", "a `{{A}}` b [B]", "B text b12-15"},
        {"double backtick span", "``x {{A}} ` y`` [B]", "B text b16-19"},
        {"diagram node", "```mermaid\ngraph TD\nC[VAT] --> D\n```\n", ""},
        {"unclosed top-level fence", "x {{A}}\n```\n{{B}}\n\n[C]\n", "A text h2-7"},
        {"unclosed fence in a quote", "> ```\n> {{A}}\n\n{{B}}", "B text h15-20"},
        {"unclosed fence in a quote, lazy line", "> ```\n> {{A}}\n{{B}}", "B text h14-19"},
        {"unclosed fence in a list item", "- ```\n  {{A}}\n{{B}}", "B text h14-19"},
        {"unclosed fence in a nested quote", "> - ```\n>   {{A}}\n> {{B}}", "B text h20-25"},
        {"span on a later line of a quote", "> a\n> `x`{{B}}", "B text h9-14"},
        {"span on a lazy line of a quote", "> a\n  `x`{{B}}", "B text h9-14"},
        {"span on a later line of an item", "- foo\n    `{{A}}` [B]", "B text b18-21"},
        {"span on a later line of a nested item", "1. a\n   - b\n     `[A]` {{C}}", "C text h23-28"},
        {"four-space paragraph continuation", "para\n    {{A}}", "A text h9-14"},
        {"HTML block", "<div>\n{{A}}\n</div>\n", "A text h6-11"},
        {"inline HTML and comment", "x <span>[B]</span> <!-- {{C}} -->", "B text b8-11; C text h24-29"},
        {"front matter line", "---\ntitle: {{TITLE}}\n---\n", "TITLE text h11-20"},
        {"multi-byte offsets", "Ł {{ŻÓŁW}}", "ŻÓŁW text h3-14"},
        {"multi-byte before a span", "żółć `[A]` [B]", "B text b15-18"},
        {"empty text", "", ""},
    };
    return cases;
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class ScannerCommandsTest : public PlaceholdersTest {};

TEST_F(ScannerCommandsTest, ExtractAndHasAgreeOnEveryCase)
{
    for (const ScanCase& scan_case : scan_cases()) {
        SCOPED_TRACE(scan_case.what);
        const auto placeholders = ok("extract_placeholders", {{"text", scan_case.text}});
        EXPECT_EQ(describe(placeholders), scan_case.expected) << scan_case.text;
        // Both commands are held to the same expectation, so has_placeholders may not answer true
        // for a text whose only placeholders are in code.
        EXPECT_EQ(ok("has_placeholders", {{"text", scan_case.text}}), !scan_case.expected.empty()) << scan_case.text;
    }
}

TEST_F(ScannerCommandsTest, RecordsHaveTheKeysInOrder)
{
    // The dumped text is compared because a comparison of parsed values could miss a change in the
    // order of keys. The end is 10, the full length of "[A:choice]", so the suffix and both
    // brackets belong to the occurrence.
    const auto placeholders = ok("extract_placeholders", {{"text", "[A:choice]"}});
    EXPECT_EQ(placeholders.dump(),
              R"([{"name":"A","placeholderType":"choice","occurrences":[{"format":"bracket","start":0,"end":10}]}])");
}

// Texts over 500,000 bytes go to the blocking pool; the answer is the same.
TEST_F(ScannerCommandsTest, LongTextsGiveTheSameAnswer)
{
    // Each added line is 26 bytes long, so the loop stops at 600,002 bytes, after 23,077 lines.
    std::string text;
    while (text.size() <= 600'000)
        text += "`{{CODE}}` [B] {{A:date}}\n";
    const auto placeholders = ok("extract_placeholders", {{"text", text}});
    // CODE sits inside a code span on every line and must not be counted, which leaves B and A in
    // the order of their first appearance.
    ASSERT_EQ(placeholders.size(), 2u);
    EXPECT_EQ(placeholders[0]["name"], "B");
    EXPECT_EQ(placeholders[1]["placeholderType"], "date");
    // One B per line, so dividing by the line length of 26 gives the number expected. An
    // occurrence lost or doubled anywhere in the long text would change it.
    EXPECT_EQ(placeholders[0]["occurrences"].size(), text.size() / 26);
    EXPECT_EQ(ok("has_placeholders", {{"text", text}}), true);

    // The fence is never closed, so all that follows is code. This is the long case for a negative
    // answer: the text is full of matches and none of them may count.
    std::string only_code = "```\n";
    while (only_code.size() <= 600'000)
        only_code += "{{A}} [B]\n";
    EXPECT_EQ(ok("has_placeholders", {{"text", only_code}}), false);
    EXPECT_EQ(ok("extract_placeholders", {{"text", only_code}}).size(), 0u);
}

TEST_F(ScannerCommandsTest, TextMustBeAString)
{
    // A value of the wrong type and a missing key are refused with different messages, and both
    // name the argument and the command.
    EXPECT_EQ(refused("extract_placeholders", {{"text", 5}}),
              "invalid args `text` for command `extract_placeholders`: invalid type: integer `5`, expected a string");
    EXPECT_EQ(refused("has_placeholders", nlohmann::json::object()),
              "invalid args `text` for command `has_placeholders`: command has_placeholders missing required key text");
}

} // namespace
} // namespace ostrel::testing
