/*
 * Turns four kinds of tool call into result texts that describe marks on a document. Each call
 * follows the same path: the JSON is read into a typed input, bad input ends the call with an
 * error text, quoted passages are searched for in the content, and a payload is written behind a
 * prefix of its own. No state is shared between calls, and the content is only viewed. The tools
 * differ in how they treat a passage that is not found: annotate drops the entry, assess keeps it
 * without a target, and annotate_document keeps it with matched set to false.
 */
#include "chat_tools/annotation_tools.hpp"

#include <algorithm>
#include <array>

#include "chat_tools/annotation_input.hpp"
#include "chat_tools/random_id.hpp"
#include "chat_tools/result_payloads.hpp"
#include "chat_tools/text_match.hpp"
#include "util/str_cat.hpp"

namespace ostrel::chat_tools {

namespace {

// Checked by both assess and annotate_document. invalid_status spells the same words out in its
// message, so a change here has to be made there too.
constexpr std::array<std::string_view, 3> kTrafficLights = {"green", "yellow", "red"};
// The refusal text in clear_markers repeats these words by hand and has to stay in step with them.
constexpr std::array<std::string_view, 3> kClearScopes = {"all", "assessments", "annotations"};

// Allowed words are compared exactly: no trimming, no case folding.
template <std::size_t N>
bool is_one_of(std::string_view word, const std::array<std::string_view, N>& allowed)
{
    return std::find(allowed.begin(), allowed.end(), word) != allowed.end();
}

DocumentToolResult invalid_status(std::string_view status)
{
    return {str_cat("Invalid status '", status, "'. Must be green, yellow, or red"), true, {}};
}

// A template, so that it takes any reader's error type that offers message().
template <class Error>
DocumentToolResult invalid_input(const Error& error)
{
    return {str_cat("Invalid input: ", error.message()), true, {}};
}

// The last step of every successful path. A payload that could not be written becomes an error
// with a fixed text, so the caller gets a DocumentToolResult either way.
DocumentToolResult written(Result<std::string> text)
{
    if (!text)
        return {std::string(kUnwritableResultText), true, {}};
    return {std::move(*text), false, {}};
}

// The pattern form of a target: the document's own text at the first match, and the matches.
PatternTarget pattern_target(std::string_view content, const std::vector<TextRange>& ranges,
                             std::string_view pattern, bool match_all)
{
    // Needs at least one range, since ranges.front() is read unconditionally; both callers test
    // for an empty list first.
    PatternTarget target;
    target.pattern = matched_substring(content, ranges.front(), pattern);
    target.match_all = match_all;
    for (const auto& range : ranges)
        target.matches.push_back({range.start, range.end});
    return target;
}

// Chooses the form of the target. A pattern takes precedence over a range, and nullopt tells
// annotate to skip the entry.
std::optional<AnnotateResultTarget> annotation_target(std::string_view content, const AnnotationInput& annotation)
{
    if (annotation.pattern) {
        // An annotation whose pattern is not found is dropped; its range is not tried instead.
        auto ranges = find_pattern_matches(content, *annotation.pattern, MatchAll{annotation.match_all},
                                           CaseSensitive::No);
        if (ranges.empty())
            return std::nullopt;
        return pattern_target(content, ranges, *annotation.pattern, annotation.match_all);
    }
    // The range is half open and counted in characters, so its end may equal the character count.
    // With 10 characters, 4 to 10 is accepted, while 10 to 10 is empty and 4 to 11 runs past the
    // end; both of those give no target.
    if (annotation.range && annotation.range->from < annotation.range->to &&
        annotation.range->to <= count_chars(content))
        return RangeTarget{annotation.range->from, annotation.range->to};
    return std::nullopt;
}

} // namespace

DocumentToolResult annotate(const nlohmann::ordered_json& input, std::string_view content)
{
    auto read = deserialize_annotate_tool_input(input);
    if (!read)
        return invalid_input(read.error());
    if (read->annotations.empty())
        return {"No annotations provided", true, {}};

    AnnotateResultData data;
    for (const auto& annotation : read->annotations) {
        // A dropped annotation does not stop the others: with three given and one not found, the
        // result holds two.
        auto target = annotation_target(content, annotation);
        if (!target)
            continue;
        data.annotations.push_back(
            {new_uuid_v4(), normalize_color(annotation.color), annotation.comment, std::move(*target)});
    }
    // Unlike an empty input list, losing every annotation is not flagged as an error. The answer
    // then carries no prefix and no payload.
    if (data.annotations.empty())
        return {"No valid annotations created (patterns not found or ranges invalid)", false, {}};
    // The default summary counts the annotations created, not those requested.
    data.summary = read->summary ? *read->summary : str_cat("Created ", data.annotations.size(), " annotation(s)");
    data.clear_existing = read->clear_existing; // the page clears; nothing is cleared here
    return written(result_text(kAnnotationsPrefix, data));
}

DocumentToolResult assess(const nlohmann::ordered_json& input, std::string_view content)
{
    auto read = deserialize_assess_tool_input(input);
    if (!read)
        return invalid_input(read.error());
    // Tested before any finding is searched for, so a bad status costs no matching.
    if (!is_one_of(read->status, kTrafficLights))
        return invalid_status(read->status);

    AssessResultData data{read->status, read->reason, {}, read->category};
    // An empty list of findings is accepted: the status and reason alone still make a result.
    for (const auto& finding : read->findings) {
        AssessResultFinding result{finding.description, finding.severity, finding.suggestion, std::nullopt};
        if (finding.pattern) {
            // A finding whose pattern is not found stays, without a target.
            auto ranges = find_pattern_matches(content, *finding.pattern, MatchAll::No, CaseSensitive::No);
            if (!ranges.empty()) {
                // The payload must hold a single match to agree with the false passed for
                // match_all, however many ranges the search returned.
                ranges.resize(1);
                result.target = pattern_target(content, ranges, *finding.pattern, false);
            }
        }
        data.findings.push_back(std::move(result));
    }
    return written(result_text(kTrafficLightPrefix, data));
}

DocumentToolResult annotate_document(const nlohmann::ordered_json& input, std::string_view content)
{
    auto read = deserialize_annotate_document_input(input);
    if (!read)
        return invalid_input(read.error());
    if (read->markers.empty())
        return {"No markers provided", true, {}};

    MarkersResultData data;
    data.label = read->label;
    for (const auto& marker : read->markers) {
        // One marker with a status outside the traffic lights refuses the whole call.
        if (marker.status && !is_one_of(*marker.status, kTrafficLights))
            return invalid_status(*marker.status);
        // Only whether the text occurs is kept. The marker carries its quoted text but no offsets,
        // and it stays in the payload even when unmatched.
        const bool matched = !find_pattern_matches(content, marker.text_match, MatchAll::No, CaseSensitive::No).empty();
        data.markers.push_back({.id = new_uuid_v4(),
                                .text_match = marker.text_match,
                                .color = normalize_color(marker.color),
                                .status = marker.status,
                                .comment = marker.comment,
                                .category = marker.category,
                                .semantics = marker.status ? "assessment" : "annotation",
                                .matched = matched});
        // Adds 1 for a match and 0 otherwise, so matched_count cannot exceed the number of markers
        // and the subtraction below cannot wrap.
        data.matched_count += matched;
    }
    data.total_count = data.markers.size();
    // With five markers of which three match, the note reads "Applied 3 marker(s). 2 could not be
    // matched to document text."
    std::string note = str_cat("\n\nApplied ", data.matched_count, " marker(s).");
    if (data.matched_count < data.total_count)
        note += str_cat(" ", data.total_count - data.matched_count, " could not be matched to document text.");
    return written(result_text(kMarkersPrefix, data, note));
}

DocumentToolResult clear_markers(const nlohmann::ordered_json& input)
{
    auto read = deserialize_clear_markers_input(input);
    if (!read)
        return invalid_input(read.error());
    if (!is_one_of(read->scope, kClearScopes))
        return {str_cat("Invalid scope '", read->scope, "'. Must be all, assessments, or annotations"), true, {}};
    // The scope is passed on as data and nothing is removed at this point, so the sentence about
    // clearing is the same whether or not any marks exist.
    return written(result_text(kClearMarkersPrefix, ClearMarkersResultData{read->scope},
                               str_cat("\n\nCleared ", read->scope, " markers.")));
}

} // namespace ostrel::chat_tools
