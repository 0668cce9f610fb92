// DOCX list numbering: one table of numbering and styles parts with the paragraphs that use them,
// each paragraph asked the way the walker asks (numbering, then marker), and the markers and
// warnings that come out; then the heading and list-style rules, and crafted values.

#include <gtest/gtest.h>

#include "convert/docx_numbering/docx_numbering.hpp"
#include "support/log_capture.hpp"

namespace ostrel::convert::docx_numbering_test {

// Binds the w prefix that the element builders below write. They leave the declaration out
// themselves, so their output belongs inside numbering_part or styles_part, which put it on the
// root element.
const std::string kW = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

// The extra markup lands after lvlText, still inside the level, which is how cases add start,
// lvlRestart, isLgl or pStyle. Nothing is escaped: a quote, an ampersand or a less-than sign in
// fmt or text would break the XML.
std::string level(int ilvl, const std::string& fmt, const std::string& text, const std::string& extra = "")
{
    return "<w:lvl w:ilvl=\"" + std::to_string(ilvl) + "\"><w:numFmt w:val=\"" + fmt + "\"/><w:lvlText w:val=\"" + text +
           "\"/>" + extra + "</w:lvl>";
}
// The id is not checked for being new; the merge case passes "0" twice on purpose to get two
// definitions under one id.
std::string abstract_num(const std::string& id, const std::string& body)
{
    return "<w:abstractNum w:abstractNumId=\"" + id + "\">" + body + "</w:abstractNum>";
}
// The body is where a case puts its lvlOverride elements. abstract_id may name a definition that
// does not exist: num("1", "9") without an abstract 9 is how the unresolved case is made.
std::string num(const std::string& id, const std::string& abstract_id, const std::string& body = "")
{
    return "<w:num w:numId=\"" + id + "\"><w:abstractNumId w:val=\"" + abstract_id + "\"/>" + body + "</w:num>";
}
std::string numbering_part(const std::string& body) { return "<w:numbering " + kW + ">" + body + "</w:numbering>"; }
// The type is fixed to paragraph; name, basedOn or a pPr with numPr comes in through the body.
std::string style(const std::string& id, const std::string& body)
{
    return "<w:style w:type=\"paragraph\" w:styleId=\"" + id + "\">" + body + "</w:style>";
}
std::string styles_part(const std::string& body) { return "<w:styles " + kW + ">" + body + "</w:styles>"; }

// Paragraphs as words: "N:L" own numbering numId N at ilvl L, "N" own numbering without ilvl,
// "@S" the style S; both may be joined with "+" ("@S+N:L"). Each paragraph's outcome: "-" not
// numbered, "?" unresolved, "*L" a bullet at level L, else the marker text ("" shows as "''").
std::string markers_of(DocxNumbering& numbering, const std::string& paragraphs)
{
    std::string out;
    std::size_t start = 0;
    // Words are split at single spaces. Two spaces in a row would yield an empty word, which would
    // be asked as a paragraph with neither style nor numbering and add a "-" to the result.
    while (start < paragraphs.size()) {
        std::size_t end = paragraphs.find(' ', start);
        if (end == std::string::npos)
            end = paragraphs.size();
        const std::string word = paragraphs.substr(start, end - start);
        // After the last word end equals the size, so start moves past it and the loop ends.
        start = end + 1;
        std::optional<std::string> style_id;
        DirectNumbering direct;
        std::string rest = word;
        // For "@Listed+0" the plus is at index 7, so the style is the 6 characters "Listed" and
        // the rest is "0", read below as numbering of its own. Without a plus the rest becomes
        // empty and direct stays unset, leaving the style alone to decide.
        if (!rest.empty() && rest[0] == '@') {
            const std::size_t plus = rest.find('+');
            style_id = rest.substr(1, plus == std::string::npos ? std::string::npos : plus - 1);
            rest = plus == std::string::npos ? "" : rest.substr(plus + 1);
        }
        if (!rest.empty()) {
            // Without a colon, substr takes the whole word as the numId and ilvl stays unset. That
            // differs from writing ":0": with "@Child+5" the level still comes from the definition
            // that names the style, while an explicit level would state one.
            const std::size_t colon = rest.find(':');
            direct.num_id = rest.substr(0, colon);
            if (colon != std::string::npos)
                direct.ilvl = parse_u8_value(rest.substr(colon + 1));
        }
        if (!out.empty())
            out += ' ';
        // Two identical words can give different markers ("1 1" gives "1. 2."), because numbering
        // carries the counts from one paragraph to the next. Paragraphs must therefore be asked in
        // document order and once each; a second request for the same paragraph would shift the
        // markers after it.
        const auto ref = numbering_for_paragraph(numbering, style_id, direct);
        // A paragraph that is not numbered asks for no marker, so it cannot move a count: "@Listed
        // @Listed+0 @Listed" gives "1. - 2.".
        if (!ref) {
            out += '-';
            continue;
        }
        const ListMarker marker = next_list_marker(numbering, ref->num_id, ref->ilvl);
        // An unresolved list differs from no list: numId 7 without a definition gives "?", while
        // numId 0 gives "-". An empty marker text is written as two quotes so that it stays
        // visible among the joined words.
        if (marker.kind == ListMarker::Kind::Unresolved)
            out += '?';
        else if (marker.kind == ListMarker::Kind::Bullet)
            out += "*" + std::to_string(ref->ilvl);
        else
            out += marker.text.empty() ? "''" : marker.text;
    }
    return out;
}

// An empty numbering or styles string stands for a part that is absent from the package, not for
// an empty part. The paragraphs and markers strings pair up word by word, though a marker text may
// itself contain blanks, as "100% %a 1 %" does.
struct NumberingCase {
    const char* name;
    std::string numbering;
    std::string styles;
    const char* paragraphs;
    const char* markers;
    // The default is a claim too: a case that lists no warnings expects none. The order counts,
    // since whole vectors are compared.
    std::vector<std::string> warnings = {};
};

// Level 0 counts 1., 2. and level 1 counts a), b). It is registered as abstract "0", so a num that
// uses it must refer to "0".
const std::string kDecimalLetters = abstract_num("0", level(0, "decimal", "%1.") + level(1, "lowerLetter", "%2)"));

// Counts belong to the abstract numbering, not to the num. With a startOverride on num 2, "1:0 1:0
// 2:0 2:0 1:0" gives 1. 2. 1. 2. 3.: the override sets the shared count back once, and num 1 goes
// on from there. A level inside an lvlOverride changes only the format, hence 1. B. 3., and it
// applies to the ilvl of the override (0), not to the 5 written on the nested level.
std::vector<NumberingCase> numbering_cases()
{
    // Letters repeat instead of carrying: 27 is aa, and 259 is Y ten times, since 258 / 26 + 1 =
    // 10 and 258 % 26 = 24. The value 261 would need eleven letters and is written in digits. By
    // the same rule a start of 4294967294 shows digits, and the count then stays at 4294967295
    // instead of wrapping to 0. Roman numerals end at 3999, so 4000 is in digits. By default a
    // level restarts once a higher one counts (b, 2., a); lvlRestart 0 lets it run on to c.
    return {
        {"levels restart below", numbering_part(kDecimalLetters + num("1", "0")), "", "1:0 1:1 1:1 1:0 1:1", "1. a) b) 2. a)"},
        {"lvlRestart 0 never restarts",
         numbering_part(abstract_num("0", level(0, "decimal", "%1.") +
                                              level(1, "lowerLetter", "%2)", "<w:lvlRestart w:val=\"0\"/>")) +
                        num("1", "0")),
         "", "1:0 1:1 1:1 1:0 1:1", "1. a) b) 2. c)"},
        {"lvlRestart 1 restarts only when level 0 counts",
         numbering_part(abstract_num("0", level(0, "decimal", "%1.") + level(1, "decimal", "%2.") +
                                              level(2, "decimal", "%3)", "<w:lvlRestart w:val=\"1\"/>")) +
                        num("1", "0")),
         "", "1:0 1:1 1:2 1:1 1:2 1:0 1:2", "1. 1. 1) 2. 2) 2. 1)"},
        {"two levels in one template", numbering_part(abstract_num("0", level(0, "upperRoman", "%1.") + level(1, "decimal", "%1.%2.")) + num("1", "0")),
         "", "1:0 1:0 1:1", "I. II. II.1."},
        {"legal numbering writes digits",
         numbering_part(abstract_num("0", level(0, "upperRoman", "%1.") + level(1, "decimal", "%1.%2.", "<w:isLgl/>")) + num("1", "0")),
         "", "1:0 1:0 1:1", "I. II. 2.1."},
        {"roman numerals", numbering_part(abstract_num("0", level(0, "upperRoman", "%1.", "<w:start w:val=\"3998\"/>")) + num("1", "0")),
         "", "1:0 1:0 1:0", "MMMCMXCVIII. MMMCMXCIX. 4000."},
        {"lower roman", numbering_part(abstract_num("0", level(0, "lowerRoman", "(%1)", "<w:start w:val=\"14\"/>")) + num("1", "0")),
         "", "1:0", "(xiv)"},
        {"start 0 for three formats",
         numbering_part(abstract_num("0", level(0, "decimal", "%1.", "<w:start w:val=\"0\"/>")) +
                        abstract_num("1", level(0, "upperRoman", "%1.", "<w:start w:val=\"0\"/>")) +
                        abstract_num("2", level(0, "lowerLetter", "%1.", "<w:start w:val=\"0\"/>")) + num("1", "0") +
                        num("2", "1") + num("3", "2")),
         "", "1:0 2:0 3:0", "0. 0. 0."},
        {"letters past z", numbering_part(abstract_num("0", level(0, "lowerLetter", "%1", "<w:start w:val=\"26\"/>")) + num("1", "0")),
         "", "1:0 1:0 1:0 1:0", "z aa bb cc"},
        {"letter markers end at ten letters",
         numbering_part(abstract_num("0", level(0, "upperLetter", "%1", "<w:start w:val=\"259\"/>")) + num("1", "0")),
         "", "1:0 1:0 1:0", "YYYYYYYYYY ZZZZZZZZZZ 261"},
        {"a start near 2^32 stays short and saturates",
         numbering_part(abstract_num("0", level(0, "lowerLetter", "%1.", "<w:start w:val=\"4294967294\"/>")) + num("1", "0")),
         "", "1:0 1:0 1:0", "4294967294. 4294967295. 4294967295."},
        {"decimalZero", numbering_part(abstract_num("0", level(0, "decimalZero", "%1.", "<w:start w:val=\"9\"/>")) + num("1", "0")),
         "", "1:0 1:0", "09. 10."},
        {"unsupported formats warn once each",
         numbering_part(abstract_num("0", level(0, "ordinal", "%1.")) + abstract_num("1", level(0, "cardinalText", "%1.")) +
                        num("1", "0") + num("2", "0") + num("3", "1")),
         "", "1:0 1:0 2:0 3:0", "1. 2. 3. 1.",
         {"Numbering format \"ordinal\" is not supported; those numbers are shown as plain digits",
          "Numbering format \"cardinalText\" is not supported; those numbers are shown as plain digits"}},
        {"numFmt without val", numbering_part(abstract_num("0", "<w:lvl w:ilvl=\"0\"><w:numFmt/></w:lvl>") + num("1", "0")),
         "", "1:0", "1.", {"Numbering format \"\" is not supported; those numbers are shown as plain digits"}},
        {"bullets still count", numbering_part(abstract_num("0", level(0, "bullet", "\xEF\x82\xB7") + level(1, "decimal", "%1.%2.")) + num("1", "0")),
         "", "1:0 1:0 1:1", "*0 *0 2.1."},
        {"none gives an empty marker", numbering_part(abstract_num("0", level(0, "none", "")) + num("1", "0")), "", "1:0", "''"},
        {"instances share a sequence", numbering_part(abstract_num("0", level(0, "decimal", "%1.")) + num("1", "0") + num("2", "0")),
         "", "1:0 1:0 2:0 2:0", "1. 2. 3. 4."},
        {"start override applies once per instance and level",
         numbering_part(abstract_num("0", level(0, "decimal", "%1.")) + num("1", "0") +
                        num("2", "0", "<w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"1\"/></w:lvlOverride>")),
         "", "1:0 1:0 2:0 2:0 1:0", "1. 2. 1. 2. 3."},
        {"override level changes the format, not the sequence",
         numbering_part(abstract_num("0", level(0, "decimal", "%1.")) + num("1", "0") +
                        num("2", "0", "<w:lvlOverride w:ilvl=\"0\">" + level(5, "upperLetter", "%1.") + "</w:lvlOverride>")),
         "", "1:0 2:0 1:0", "1. B. 3."},
        {"missing deeper level shows the first", numbering_part(abstract_num("0", level(0, "decimal", "%1.")) + num("1", "0")),
         "", "1:0 1:3", "1. 1."},
        {"ilvl above 8 counts as 8", numbering_part(abstract_num("0", level(8, "lowerRoman", "%9.")) + num("1", "0")),
         "", "1:9 1:200", "i. ii."},
        {"percent not before a digit", numbering_part(abstract_num("0", level(0, "decimal", "100% %a %0 %")) + num("1", "0")),
         "", "1:0", "100% %a 1 %"},
        {"unresolved lists", numbering_part(num("1", "9")), "", "1:0 7:0 0:0", "? ? -"},
        {"numId 0 switches the style's numbering off", numbering_part(kDecimalLetters + num("1", "0")),
         styles_part(style("Listed", "<w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr></w:pPr>")), "@Listed @Listed+0 @Listed",
         "1. - 2."},
        {"numbering from a base style and its ilvl",
         numbering_part(kDecimalLetters + num("5", "0")),
         styles_part(style("Base", "<w:pPr><w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"5\"/></w:numPr></w:pPr>") +
                     style("Child", "<w:basedOn w:val=\"Base\"/>")),
         "@Child @Child", "a) b)"},
        {"a level naming the paragraph's style wins",
         numbering_part(abstract_num("0", level(0, "decimal", "%1.") + level(1, "lowerLetter", "%2)") +
                                              level(2, "lowerRoman", "%3.", "<w:pStyle w:val=\"Child\"/>")) +
                        num("5", "0")),
         styles_part(style("Base", "<w:pPr><w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"5\"/></w:numPr></w:pPr>") +
                     style("Child", "<w:basedOn w:val=\"Base\"/>")),
         "@Child @Child+5", "i. ii."},
        {"direct numbering without ilvl", numbering_part(kDecimalLetters + num("1", "0")), "", "1 1", "1. 2."},
        {"style loop ends without numbering", "",
         styles_part(style("A", "<w:basedOn w:val=\"B\"/>") + style("B", "<w:basedOn w:val=\"A\"/>")), "@A @Missing", "- -"},
        {"numStyleLink leads to a second abstract numbering",
         numbering_part(abstract_num("0", "<w:numStyleLink w:val=\"ListStyle\"/>") + abstract_num("1", level(0, "upperLetter", "%1)")) +
                        num("1", "0") + num("2", "1")),
         styles_part(style("ListStyle", "<w:pPr><w:numPr><w:numId w:val=\"2\"/></w:numPr></w:pPr>")), "1:0 2:0 1:0", "A) B) C)"},
        {"a looping numStyleLink is unresolved",
         numbering_part(abstract_num("0", "<w:numStyleLink w:val=\"S\"/>") + num("1", "0")),
         styles_part(style("S", "<w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr></w:pPr>")), "1:0", "?"},
        {"duplicate definitions merge into the first",
         numbering_part(abstract_num("0", level(0, "decimal", "%1.")) + abstract_num("0", level(1, "lowerLetter", "%2.")) + num("1", "0")),
         "", "1:0 1:1", "1. a."},
        {"a broken numbering part keeps what came before",
         "<w:numbering " + kW + ">" + kDecimalLetters + num("1", "0") + "<w:num w:numId",
         "", "1:0 1:1", "1. a)"},
    };
}

TEST(DocxNumbering, MarkersAndWarnings)
{
    for (const auto& one : numbering_cases()) {
        // Each case parses afresh, so counts and warnings cannot leak into the next. The views
        // point into strings of the case, which the vector behind the loop keeps alive.
        DocxNumbering numbering = parse_docx_numbering(
            one.numbering.empty() ? std::nullopt : std::optional<std::string_view>(one.numbering),
            one.styles.empty() ? std::nullopt : std::optional<std::string_view>(one.styles));
        EXPECT_EQ(markers_of(numbering, one.paragraphs), one.markers) << one.name;
        // Read after the markers, so that warnings raised while numbering would count as well as
        // those from parsing.
        EXPECT_EQ(numbering.warnings, one.warnings) << one.name;
    }
}

TEST(DocxNumbering, ParseErrorsAreLogged)
{
    // The capture has to exist before the parse, or the messages would be missed.
    testing::LogCapture capture;
    // The numbering part stops inside a tag and the styles part closes style with the wrong end
    // tag. Both messages are expected, so a failure in the first part must not keep the second
    // from being read.
    parse_docx_numbering("<w:numbering " + kW + "><w:num w:numId", "<w:styles><w:style></w:styles>");
    // The expected text ends before the parser's own description of the error, which leaves that
    // wording free to change.
    EXPECT_TRUE(capture.contains("ostrel_lib::convert::docx_numbering: XML parse error in DOCX numbering.xml: "));
    EXPECT_TRUE(capture.contains("ostrel_lib::convert::docx_numbering: XML parse error in DOCX styles.xml: "));
}

TEST(DocxNumbering, HeadingsAndListStyles)
{
    // Each style tests one source of the level: the id (Heading1), the name (Named3) or the base
    // style (Child). Loop1 and Loop2 name each other as base, so the search must end by itself.
    const std::string styles =
        styles_part(style("Heading1", "") + style("Named3", "<w:name w:val=\"heading 3\"/>") +
                    style("Base2", "<w:name w:val=\"Heading 2\"/>") + style("Child", "<w:basedOn w:val=\"Base2\"/>") +
                    style("Seven", "<w:name w:val=\"Heading 7\"/>") + style("CharStyle", "<w:name w:val=\"Heading 1 Char\"/>") +
                    style("Loop1", "<w:basedOn w:val=\"Loop2\"/>") + style("Loop2", "<w:basedOn w:val=\"Loop1\"/>") +
                    style("Bullets", "<w:name w:val=\"List Bullet\"/>") + style("Caps", "<w:name w:val=\"LISTING\"/>"));
    // No numbering part is given: headings and list styles are found from the styles alone. The
    // object is const because these questions, unlike asking for markers, advance no count.
    const DocxNumbering numbering = parse_docx_numbering(std::nullopt, styles);
    // Child has no name of its own and takes 2 from Base2. "HEADING 4" and "heading2" are not
    // defined as styles, so the id itself is read, in either case and with or without the blank.
    // "Heading 7" and "Heading 1 Char" give no level: a heading word with a number is not enough.
    const std::pair<const char*, std::optional<std::uint8_t>> headings[] = {
        {"Heading1", 1}, {"Named3", 3}, {"Child", 2}, {"Seven", std::nullopt}, {"CharStyle", std::nullopt},
        {"Loop1", std::nullopt}, {"HEADING 4", 4}, {"heading2", 2}, {"Heading", std::nullopt}, {"Missing", std::nullopt},
    };
    for (const auto& [id, level] : headings)
        EXPECT_EQ(heading_level_for_style(numbering, id), level) << id;
    // The word may stand inside an id ("mylist") or come from the name ("List Bullet" for
    // Bullets), but all capitals do not match, whether in the name (Caps) or in the id
    // ("LISTING").
    const std::pair<const char*, bool> lists[] = {
        {"ListParagraph", true}, {"Bullets", true}, {"Caps", false}, {"LISTING", false}, {"mylist", true}, {"Heading1", false},
    };
    for (const auto& [id, expected] : lists)
        EXPECT_EQ(is_list_style(numbering, id), expected) << id;
}

} // namespace ostrel::convert::docx_numbering_test
