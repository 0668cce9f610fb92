// The readers of the annotation tools' inputs: rows of (input, what was read or the message).
// What was read is shown as compact JSON with every field, nothing shown as null.

#include <gtest/gtest.h>

#include "chat_tools/annotation_input.hpp"

namespace ostrel::chat_tools {
namespace {

using nlohmann::ordered_json;

// One case for check_rows. The input must be well-formed JSON text even where a refusal is
// expected, because it is parsed before the reader sees it.
struct ReadRow {
    const char* input;
    // Compared character for character, so a record must list its keys in the order that the
    // matching show writes them.
    const char* expected; // the record as shown below, or the reader's message
};

// The explicit ordered_json on one branch makes the other branch convert to it as well, so an
// absent text becomes JSON null, while an empty text would still show as an empty string.
ordered_json optional_text(const std::optional<std::string>& text) { return text ? ordered_json(*text) : nullptr; }

// One overload per record type; check_rows reaches the right one through the type its reader
// returns. ordered_json keeps insertion order, so the output order is fixed here and not by the
// input: a range given as `{"to":3,"from":10}` is shown with `from` first.
ordered_json show(const AnnotateToolInput& input)
{
    // Made an array explicitly, since a default ordered_json is null and an input with no
    // annotations would then be shown as null instead of `[]`.
    ordered_json annotations = ordered_json::array();
    for (const auto& annotation : input.annotations) {
        // Stays null unless a range was read, so a range left out and a range given as null look
        // the same in the output.
        ordered_json range = nullptr;
        if (annotation.range)
            range = {{"from", annotation.range->from}, {"to", annotation.range->to}};
        // Each inner brace pair starts with a string, which makes the JSON library build an object
        // from the list instead of an array of arrays.
        annotations.push_back({{"pattern", optional_text(annotation.pattern)},
                               {"range", range},
                               {"color", annotation.color},
                               {"comment", optional_text(annotation.comment)},
                               {"match_all", annotation.match_all}});
    }
    return {{"annotations", annotations}, {"clear_existing", input.clear_existing}, {"summary", optional_text(input.summary)}};
}

// Severity and description are shown unconditionally, as the record holds them as plain values;
// pattern and suggestion may be absent and go through optional_text.
ordered_json show(const AssessToolInput& input)
{
    ordered_json findings = ordered_json::array();
    for (const auto& finding : input.findings)
        findings.push_back({{"pattern", optional_text(finding.pattern)},
                            {"severity", finding.severity},
                            {"description", finding.description},
                            {"suggestion", optional_text(finding.suggestion)}});
    // Category comes last here even where a row's input gives it before the findings, as the
    // second Assess row does.
    return {{"status", input.status},
            {"reason", input.reason},
            {"findings", findings},
            {"category", optional_text(input.category)}};
}

// An `id` sent with a marker has no place in this output, and the first AnnotateDocument row
// relies on that: `m1` goes in and does not come out.
ordered_json show(const AnnotateDocumentInput& input)
{
    ordered_json markers = ordered_json::array();
    for (const auto& marker : input.markers)
        markers.push_back({{"text_match", marker.text_match},
                           {"color", marker.color},
                           {"status", optional_text(marker.status)},
                           {"comment", marker.comment},
                           {"category", optional_text(marker.category)}});
    return {{"markers", markers}, {"label", optional_text(input.label)}};
}

// The double braces matter: with a single pair the library would build the array
// `["scope","highlights"]` instead of an object with one key.
ordered_json show(const ClearMarkersInput& input) { return {{"scope", input.scope}}; }

// Only Read is deduced. The rows have a concrete type so that the tests can pass a plain braced
// list, which template deduction would not accept.
template <class Read>
void check_rows(const std::vector<ReadRow>& rows, Read read)
{
    for (const auto& row : rows) {
        // Numbers are already classified by this parse, before the reader runs: `4.0` and `1e2`
        // arrive as floating point, and so does an integer too large for 64 unsigned bits.
        auto record = read(ordered_json::parse(row.input));
        // Success and failure are both reduced to one string, so a row that expects a record but
        // is refused prints the refusal as the difference. EXPECT lets the remaining rows run, and
        // the input names the row that failed.
        EXPECT_EQ(record ? show(*record).dump() : record.error().message(), row.expected) << row.input;
    }
}

// Pins the defaults (`match_all` true, `clear_existing` false), that unknown keys are skipped at
// each level, and that null stands for absence only in the optional fields: a boolean with a
// default may be left out but not be null.
TEST(AnnotationInput, Annotate)
{
    // Range ends must be integers from 0 to 18446744073709551615. One more than that is parsed as
    // a double, hence the message with `1.8446744073709552e19`; `4.0` is refused though it is
    // whole, and `-1` is an invalid value, not an invalid type. With two bad values the order of
    // the input does not decide: `{"match_all":"yes","color":7}` is refused for the 7.
    check_rows(
        {
            {R"({"annotations":[]})", R"({"annotations":[],"clear_existing":false,"summary":null})"},
            {R"({"annotations":[{"color":"red"}],"note":[1,{}]})",
             R"({"annotations":[{"pattern":null,"range":null,"color":"red","comment":null,"match_all":true}],"clear_existing":false,"summary":null})"},
            {R"({"annotations":[{"color":"x","match_all":false,"pattern":null,"comment":null,"range":null}],"summary":null,"clear_existing":true})",
             R"({"annotations":[{"pattern":null,"range":null,"color":"x","comment":null,"match_all":false}],"clear_existing":true,"summary":null})"},
            // The range is read as given: its sense is the tool's.
            {R"({"annotations":[{"color":"c","pattern":"p","range":{"to":3,"from":10,"extra":"x"}}]})",
             R"({"annotations":[{"pattern":"p","range":{"from":10,"to":3},"color":"c","comment":null,"match_all":true}],"clear_existing":false,"summary":null})"},
            {R"({"annotations":[{"color":"c","range":{"from":0,"to":18446744073709551615}}]})",
             R"({"annotations":[{"pattern":null,"range":{"from":0,"to":18446744073709551615},"color":"c","comment":null,"match_all":true}],"clear_existing":false,"summary":null})"},
            {R"({})", "missing field `annotations`"},
            {R"({"annotations":null})", "invalid type: null, expected a sequence"},
            {R"({"annotations":{"color":"red"}})", "invalid type: map, expected a sequence"},
            {R"({"annotations":"[{\"color\":\"red\"}]"})",
             R"(invalid type: string "[{\"color\":\"red\"}]", expected a sequence)"},
            {R"({"annotations":[],"clear_existing":null})", "invalid type: null, expected a boolean"},
            {R"({"annotations":[{"color":"red","match_all":null}]})", "invalid type: null, expected a boolean"},
            {R"({"annotations":[{"color":null}]})", "invalid type: null, expected a string"},
            {R"({"annotations":[{"Color":"red"}]})", "missing field `color`"},
            {R"({"annotations":[{"match_all":"yes","color":7}]})", "invalid type: integer `7`, expected a string"},
            {R"({"annotations":[{"color":"red"},{"color":"red","comment":5}]})",
             "invalid type: integer `5`, expected a string"},
            {R"({"annotations":[5]})", "invalid type: integer `5`, expected struct AnnotationInput"},
            {R"({"annotations":[{"color":"red","range":"0-3"}]})",
             R"(invalid type: string "0-3", expected struct CharRange)"},
            {R"({"annotations":[{"color":"red","range":[0,3]}]})", "invalid type: sequence, expected struct CharRange"},
            {R"({"annotations":[{"color":"red","range":{"from":0}}]})", "missing field `to`"},
            {R"({"annotations":[{"color":"red","range":{}}]})", "missing field `from`"},
            {R"({"annotations":[{"color":"red","range":{"from":-1,"to":3}}]})",
             "invalid value: integer `-1`, expected u64"},
            {R"({"annotations":[{"color":"red","range":{"from":2.5,"to":3}}]})",
             "invalid type: floating point `2.5`, expected u64"},
            {R"({"annotations":[{"color":"red","range":{"from":4.0,"to":5}}]})",
             "invalid type: floating point `4.0`, expected u64"},
            {R"({"annotations":[{"color":"red","range":{"from":1e2,"to":500}}]})",
             "invalid type: floating point `100.0`, expected u64"},
            {R"({"annotations":[{"color":"red","range":{"from":"2","to":3}}]})",
             R"(invalid type: string "2", expected u64)"},
            {R"({"annotations":[{"color":"red","range":{"from":null,"to":3}}]})", "invalid type: null, expected u64"},
            {R"({"annotations":[{"color":"red","range":{"from":0,"to":18446744073709551616}}]})",
             "invalid type: floating point `1.8446744073709552e19`, expected u64"},
            // A bad value is named before a missing field, at any depth.
            {R"({"annotations":[{"range":{"to":true}}]})", "invalid type: boolean `true`, expected u64"},
            {R"(null)", "invalid type: null, expected struct AnnotateToolInput"},
            {R"([{"color":"red"}])", "invalid type: sequence, expected struct AnnotateToolInput"},
        },
        deserialize_annotate_tool_input);
}

// The reader checks shapes, not words: status `Amber` and severity `huge` pass through unchanged.
// The traffic-light words are enforced later, when the tool is called.
TEST(AnnotationInput, Assess)
{
    // A finding without a severity gets `info`, but a null severity is refused.
    // `{"reason":"r","category":5}` lacks its status and is still refused for the 5, while `{}`
    // has no bad value and so names status, the first missing field.
    check_rows(
        {
            {R"({"status":"green","reason":"r"})", R"({"status":"green","reason":"r","findings":[],"category":null})"},
            {R"({"status":"Amber","reason":"r","category":null,"findings":[{"description":"d","severity":"huge","pattern":null,"suggestion":"s"},{"description":"e"}]})",
             R"({"status":"Amber","reason":"r","findings":[{"pattern":null,"severity":"huge","description":"d","suggestion":"s"},{"pattern":null,"severity":"info","description":"e","suggestion":null}],"category":null})"},
            {R"({})", "missing field `status`"},
            {R"({"status":"red"})", "missing field `reason`"},
            {R"({"reason":"r","category":5})", "invalid type: integer `5`, expected a string"},
            {R"({"status":"red","reason":null})", "invalid type: null, expected a string"},
            {R"({"status":"red","reason":"r","findings":null})", "invalid type: null, expected a sequence"},
            {R"({"status":"red","reason":"r","findings":[{"severity":"info"}]})", "missing field `description`"},
            {R"({"status":"red","reason":"r","findings":[{"description":"d","severity":null}]})",
             "invalid type: null, expected a string"},
            {R"({"status":"red","reason":"r","findings":["d"]})", R"(invalid type: string "d", expected struct AssessFinding)"},
            {R"("red")", R"(invalid type: string "red", expected struct AssessToolInput)"},
        },
        deserialize_assess_tool_input);
}

// Unlike an annotation, a marker must have a comment, and null does not count as one. Missing
// fields are named one at a time: `{"color":"red"}` lacks both text_match and comment, and
// text_match is reported. A wrong status in the second marker fails the input although the first
// marker is good.
TEST(AnnotationInput, AnnotateDocument)
{
    check_rows(
        {
            {R"({"markers":[{"text_match":"t","color":"red","comment":"c","id":"m1","status":null,"category":null}],"label":null})",
             R"({"markers":[{"text_match":"t","color":"red","status":null,"comment":"c","category":null}],"label":null})"},
            {R"({"label":"L","markers":[{"text_match":"t","color":"red","comment":"c","status":"amber","category":"ip"}]})",
             R"({"markers":[{"text_match":"t","color":"red","status":"amber","comment":"c","category":"ip"}],"label":"L"})"},
            {R"({"label":"L"})", "missing field `markers`"},
            {R"({"markers":null})", "invalid type: null, expected a sequence"},
            {R"({"markers":[{"text_match":"t","color":"red"}]})", "missing field `comment`"},
            {R"({"markers":[{"color":"red"}]})", "missing field `text_match`"},
            {R"({"markers":[{"text_match":"t","color":"red","comment":null}]})", "invalid type: null, expected a string"},
            {R"({"markers":[{"text_match":"t","color":"red","comment":"c"},{"text_match":"t","color":"red","comment":"c","status":1}]})",
             "invalid type: integer `1`, expected a string"},
            {R"({"markers":[true]})", "invalid type: boolean `true`, expected struct AnnotateDocumentMarkerInput"},
            {R"(3)", "invalid type: integer `3`, expected struct AnnotateDocumentInput"},
        },
        deserialize_annotate_document_input);
}

// Any string is read as a scope, `highlights` included; which words are allowed is decided in the
// tool call. The skipped key `why` holds null to show that the value of an unknown key is not
// examined.
TEST(AnnotationInput, ClearMarkers)
{
    check_rows(
        {
            {R"({"scope":"highlights","why":null})", R"({"scope":"highlights"})"},
            {R"({})", "missing field `scope`"},
            {R"({"scope":null})", "invalid type: null, expected a string"},
            {R"({"scope":["all"]})", "invalid type: sequence, expected a string"},
            {R"(1.5)", "invalid type: floating point `1.5`, expected struct ClearMarkersInput"},
        },
        deserialize_clear_markers_input);
}

} // namespace
} // namespace ostrel::chat_tools
