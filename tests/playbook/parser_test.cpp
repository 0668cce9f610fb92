// Playbook files read into their content and diagnostics, written in the one JSON form: each case
// a small file and the exact bytes the parse gives.

#include <string>

#include <gtest/gtest.h>

#include "playbook/parser.hpp"
#include "playbook/playbook_json.hpp"

namespace ostrel::playbook {
namespace {

// Feeds small playbook texts to parse_playbook, turns the result into compact JSON and compares
// the exact text. That pins the key order, the difference between null and an empty list, and the
// order in which diagnostics are reported. Parsing does not stop at a mistake: the content read so
// far and after it is still returned, next to the warnings and errors. The table tests run their
// cases in a loop, and the last test builds its text in code to reach the size limits.
std::string parsed_json(std::string_view text)
{
    return compact_json_text(to_json(parse_playbook(text)));
}

// Only the diagnostics, for the cases about them.
std::string diagnostics_json(std::string_view text)
{
    const auto json = to_json(parse_playbook(text));
    // Leaves out name, header and positions, so a case about diagnostics does not have to spell
    // out content it is not about.
    return compact_json_text({{"warnings", json["warnings"]}, {"errors", json["errors"]}});
}

// Absent header fields are written as null, not left out. The text is a fragment without outer
// braces, to be placed inside the expected object.
constexpr std::string_view kNoHeader = R"("header":{"agreement_type":null,"our_side":null,"governing_law":null})";

TEST(ParsePlaybook, AWholePlaybook)
{
    // English and Polish labels are mixed on purpose of coverage: "Nasza strona" fills our_side,
    // "Priorytet" priority, "Wzorcowe brzmienie" model_wording and "Źródło" source. The literal
    // with "supplier\nreviews." holds two lines of the file, which matters when counting to the
    // line number in the expected error.
    const std::string text = "# Playbook: Master Services Agreement (Customer)\n"
                             "\n"
                             "- **Agreement type:** MSA\n"
                             "- Nasza strona:   Zamawiający\n"
                             "- Governing law:\n"
                             "\n"
                             "Used for   supplier\nreviews.\n"
                             "\n"
                             "Second paragraph.\n"
                             "\n"
                             "## Liability cap\n"
                             "\n"
                             "- Required: Yes\n"
                             "- Priorytet: WYSOKI\n"
                             "- Preferred: 12 months of *fees*\n"
                             "  - or the contract value\n"
                             "  -  \n"
                             "- Acceptable:\n"
                             "  - 24 months\n"
                             "  - `2x` fees\n"
                             "- Unacceptable: uncapped\n"
                             "- Wzorcowe brzmienie: The cap is <b>firm</b>.\n"
                             "- Note: see [the memo](http://example.com/memo)\n"
                             "- Źródło: policy 7\n"
                             "\n"
                             "## Term\n"
                             "\n"
                             "- Preferred: time: 30 days\n";
    EXPECT_EQ(parsed_json(text),
              R"~({"name":"Master Services Agreement (Customer)","description":"Used for supplier reviews.\n\nSecond paragraph.",)~"
              R"("header":{"agreement_type":"MSA","our_side":"Zamawiający","governing_law":null},"positions":[)"
              R"({"id":"liability-cap","title":"Liability cap","required":true,"priority":"high",)"
              R"("preferred":"12 months of fees; or the contract value","acceptable":["24 months","2x fees"],)"
              R"("unacceptable":"uncapped","model_wording":"The cap is <b>firm</b>.","note":"see the memo","source":"policy 7"},)"
              R"({"id":"term","title":"Term","required":false,"priority":"medium","preferred":"time: 30 days","acceptable":[],)"
              R"("unacceptable":null,"model_wording":null,"note":null,"source":null}],)"
              R"("warnings":[],"errors":[{"position_id":"liability-cap","kind":"markup_not_allowed","field":"model_wording","line":23}]})");
}

TEST(ParsePlaybook, FileShapes)
{
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    };
    // A std::string because the cases below join it to literals with +, which a string_view does
    // not offer.
    const std::string header = std::string(kNoHeader);
    const Case cases[] = {
        {"an empty file", "",
         R"({"name":"","description":"",)" + header +
             R"(,"positions":[],"warnings":[],"errors":[{"position_id":null,"kind":"missing_title","field":"name","line":null},)"
             R"({"position_id":null,"kind":"no_positions","field":"positions","line":null}]})"},
        {"a title without a name", "\n# Playbook:\n",
         R"({"name":"","description":"",)" + header +
             R"(,"positions":[],"warnings":[],"errors":[{"position_id":null,"kind":"missing_title","field":"name","line":2},)"
             R"({"position_id":null,"kind":"no_positions","field":"positions","line":null}]})"},
        {"the prefix in capitals, a second title, no colon",
         "# PLAYBOOK:   Supply\n# Playbook Other\n## A\n- Preferred: x\n",
         R"({"name":"Supply","description":"",)" + header +
             R"(,"positions":[{"id":"a","title":"A","required":false,"priority":"medium","preferred":"x","acceptable":[],)"
             R"("unacceptable":null,"model_wording":null,"note":null,"source":null}],)"
             R"("warnings":[{"position_id":null,"kind":"ignored_line","field":null,"line":2}],"errors":[]})"},
        {"a title without the prefix", "# Playbook Supply\n## A\n- Preferred: x\n",
         R"({"name":"Playbook Supply","description":"",)" + header +
             R"(,"positions":[{"id":"a","title":"A","required":false,"priority":"medium","preferred":"x","acceptable":[],)"
             R"("unacceptable":null,"model_wording":null,"note":null,"source":null}],"warnings":[],"errors":[]})"},
        {"a level-3 heading takes a later position's slug, and two positions share a title",
         "# Playbook: P\n### Details\n## Details\n- Preferred: a\n## Details\n- Preferred: b\n",
         R"({"name":"P","description":"",)" + header +
             R"(,"positions":[{"id":"details-1","title":"Details","required":false,"priority":"medium","preferred":"a",)"
             R"("acceptable":[],"unacceptable":null,"model_wording":null,"note":null,"source":null},)"
             R"({"id":"details-2","title":"Details","required":false,"priority":"medium","preferred":"b","acceptable":[],)"
             R"("unacceptable":null,"model_wording":null,"note":null,"source":null}],)"
             R"("warnings":[{"position_id":null,"kind":"ignored_line","field":null,"line":2}],"errors":[]})"},
        {"front matter, a byte-order mark and CR LF line ends",
         "\xEF\xBB\xBF---\r\nkind: playbook\r\nowner: me\r\n---\r\n\r\n# Playbook: P\r\n\r\n## A\r\n- Priority: nope\r\n",
         R"({"name":"P","description":"",)" + header +
             R"(,"positions":[{"id":"a","title":"A","required":false,"priority":"medium","preferred":"","acceptable":[],)"
             R"("unacceptable":null,"model_wording":null,"note":null,"source":null}],"warnings":[],)"
             R"("errors":[{"position_id":"a","kind":"invalid_value","field":"priority","line":9},)"
             R"({"position_id":"a","kind":"missing_preferred","field":"preferred","line":8}]})"},
        {"a pipe table is a paragraph: description in the header, ignored in a position",
         "# Playbook: P\n| a | b |\n|---|---|\n## A\n- Preferred: x\n\n| c |\n",
         R"({"name":"P","description":"| a | b | |---|---|",)" + header +
             R"(,"positions":[{"id":"a","title":"A","required":false,"priority":"medium","preferred":"x","acceptable":[],)"
             R"("unacceptable":null,"model_wording":null,"note":null,"source":null}],)"
             R"("warnings":[{"position_id":"a","kind":"ignored_line","field":null,"line":7}],"errors":[]})"},
    };
    // EXPECT lets the loop go on after a mismatch, and the case text tells which entry failed.
    for (const Case& c : cases)
        EXPECT_EQ(parsed_json(c.text), c.expected) << c.what;
}

TEST(ParsePlaybook, Diagnostics)
{
    struct Case {
        const char* what;
        std::string text;
        // Holds warnings and errors together, so a case also fails on a diagnostic nobody
        // expected.
        std::string expected;
    };
    // The first mention takes a field, whatever its value. "Required: maybe" is invalid, and the
    // good "Wymagana: tak" after it is still a duplicate; an empty "Our side:" blocks "Nasza
    // strona" in the same way. An empty Preferred counts as missing and is reported at the
    // heading. "Required (yes/no)" is not taken as the label Required, so its line is ignored with
    // a warning.
    const Case cases[] = {
        {"a header before the title, a paragraph after the first position",
         "- Our side: us\n# Playbook: P\n## A\n- Preferred: x\n\nLate words.\n",
         R"({"warnings":[{"position_id":null,"kind":"ignored_line","field":null,"line":1},)"
         R"({"position_id":"a","kind":"ignored_line","field":null,"line":6}],"errors":[]})"},
        {"an empty header value, then the same field under its Polish label; a header bullet's sub-bullets",
         "# Playbook: P\n- Our side:\n- Nasza strona: Zamawiający\n- Prawo: PL\n  - one\n  - two\n## A\n- Preferred: x\n",
         R"({"warnings":[{"position_id":null,"kind":"ignored_line","field":null,"line":5},)"
         R"({"position_id":null,"kind":"ignored_line","field":null,"line":6}],)"
         R"("errors":[{"position_id":null,"kind":"duplicate_field","field":"our_side","line":3}]})"},
        {"an invalid value still takes the field; unknown labels and labels that do not split",
         "# Playbook: P\n## A\n- Required: maybe\n- Wymagana: tak\n- Notes: x\n  - sub\n- Required (yes/no): yes\n"
         "- Priority: Średni\n- Priorytet: sredni\n- Preferred:\n",
         R"({"warnings":[{"position_id":"a","kind":"ignored_line","field":null,"line":5},)"
         R"({"position_id":"a","kind":"ignored_line","field":null,"line":6},)"
         R"({"position_id":"a","kind":"ignored_line","field":null,"line":7}],)"
         R"("errors":[{"position_id":"a","kind":"invalid_value","field":"required","line":3},)"
         R"({"position_id":"a","kind":"duplicate_field","field":"required","line":4},)"
         R"({"position_id":"a","kind":"duplicate_field","field":"priority","line":9},)"
         R"({"position_id":"a","kind":"missing_preferred","field":"preferred","line":2}]})"},
        {"blocks inside an item are noted before the item itself",
         "# Playbook: P\n## A\n- Preferred: x\n\n  > quoted\n- Other: y\n\n  ```\n  code\n  ```\n",
         R"({"warnings":[{"position_id":"a","kind":"ignored_line","field":null,"line":5},)"
         R"({"position_id":"a","kind":"ignored_line","field":null,"line":8},)"
         R"({"position_id":"a","kind":"ignored_line","field":null,"line":6}],"errors":[]})"},
        {"markup: a tag in model wording, none for a less-than sign before a digit, none checked in a note",
         "# Playbook: P\n## A\n- Preferred: <%x\n- Unacceptable: < 5 days, <3\n- Note: <i>mine</i>\n- Model wording: a</b>\n",
         R"({"warnings":[],"errors":[{"position_id":"a","kind":"markup_not_allowed","field":"model_wording","line":6}]})"},
        {"a title and an acceptable entry holding markup", "# Playbook: P <x>\n## A\n- Preferred: x\n- Acceptable: <!-- c -->\n",
         R"({"warnings":[],"errors":[{"position_id":null,"kind":"markup_not_allowed","field":"name","line":1},)"
         R"({"position_id":"a","kind":"markup_not_allowed","field":"acceptable","line":4}]})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(diagnostics_json(c.text), c.expected) << c.what;
}

TEST(ParsePlaybook, LimitsCountCharactersAndKeepEveryPosition)
{
    // 200 Polish letters of two bytes each pass; 201 characters do not.
    std::string two_hundred;
    // Each letter is two bytes in UTF-8, so the name has 200 characters in 400 bytes; a limit
    // counted in bytes would refuse it.
    for (int letter = 0; letter < 200; ++letter)
        two_hundred += "ł";
    std::string text = "# Playbook: " + two_hundred + "\n";
    for (int position = 1; position <= 41; ++position)
        text += "## P" + std::to_string(position) + "\n- Preferred: x\n";
    text += "- Acceptable: " + std::string(1001, 'a') + "\n";
    const ParsedPlaybook parsed = parse_playbook(text);
    EXPECT_EQ(parsed.name, two_hundred);
    // The position over the limit is reported, not dropped. ASSERT stops the test if the count
    // differs.
    ASSERT_EQ(parsed.positions.size(), 41u);
    // The count error belongs to the file and has no position id; its line is the heading of the
    // 41st position, the first one too many. The overlong entry is charged to p41.
    EXPECT_EQ(compact_json_text({{"errors", to_json(parsed)["errors"]}}),
              R"({"errors":[{"position_id":null,"kind":"limit_exceeded","field":"positions","line":82},)"
              R"({"position_id":"p41","kind":"limit_exceeded","field":"acceptable","line":84}]})");

    // The added x makes 201 characters, one over the limit. The rest of the text is valid, so the
    // name must be the single error.
    const ParsedPlaybook longer = parse_playbook("# Playbook: x" + two_hundred + "\n## A\n- Preferred: y\n");
    // Must stop the test on a mismatch, since errors[0] is read next and would not exist in an
    // empty list.
    ASSERT_EQ(longer.errors.size(), 1u);
    EXPECT_EQ(longer.errors[0].kind, DiagnosticKind::LimitExceeded);
    EXPECT_EQ(longer.errors[0].field, "name");
}

} // namespace
} // namespace ostrel::playbook
