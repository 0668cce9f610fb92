/*
 * Carries out the model's edits on the working copy and records each change as a mutation for the
 * page. edit_document reads the whole batch first, then sends each operation to replace_matches or
 * insert_content, which change the shared text in place, so every operation sees what the earlier
 * ones left. Both helpers work out the mutation from the text before the change, and only then
 * change it. Messages and mutations are gathered separately, since an operation can fail with a
 * message and no mutation. append_content needs no search and records its addition as a single
 * append.
 */
#include "chat_tools/editing_tools.hpp"

#include "chat_tools/edit_input.hpp"
#include "chat_tools/mutation_placement.hpp"
#include "chat_tools/result_payloads.hpp"
#include "chat_tools/text_match.hpp"
#include "util/str_cat.hpp"

namespace ostrel::chat_tools {

namespace {

// What one operation leaves: its message and its mutation (none when it failed).
struct Applied {
    std::string message;
    std::optional<DocumentMutation> mutation;
};

// Quotes the closest passage, cut to 80, so that the model can correct its pattern; when
// find_nearest_match offers nothing, the message ends after the pattern.
std::string no_match_message(std::string_view content, std::string_view find)
{
    std::string message = str_cat("No matches for '", find, "'");
    if (auto nearest = find_nearest_match(content, find))
        message += str_cat(". Nearest match (", format_percent(nearest->score), "% similar): '",
                           truncate_with_ellipsis(nearest->window, 80), "'");
    return message;
}

// A replacement of `find` by `replacement` (empty for a deletion); `content` changes in place.
std::optional<Applied> replace_matches(std::string& content, std::string_view find, std::string_view replacement,
                                       MatchAll match_all, CaseSensitive case_sensitive, bool deletion)
{
    // Three outcomes: a message without a mutation when nothing matches, no value when the text
    // comes out the same (replacing "a" by "a"), and a message with a mutation when the text
    // changed.
    auto ranges = find_pattern_matches(content, find, match_all, case_sensitive);
    if (ranges.empty())
        return Applied{no_match_message(content, find), std::nullopt};
    // The empty case has returned above, so this can only shrink the list, and front() and back()
    // below are valid.
    if (match_all == MatchAll::No)
        ranges.resize(1);
    auto [changed, count] = replace_at_positions(content, ranges, replacement);
    if (changed == content)
        return std::nullopt;

    // One mutation spans the first to the last changed place, with the document's own text of
    // that span and its new text, so the page changes exactly what the working copy changed.
    const std::size_t span_start = ranges.front().start;
    const std::size_t span_end = ranges.back().end;
    // The end of the span in the new text: the text behind the last match keeps its length, so the
    // end moves by the difference in size. Replacing "a" by "xyz" in "a b a!" gives sizes 6 and 10
    // and a span end of 5, so 5 + 10 - 6 = 9, and the new span is "xyz b xyz". Adding before
    // subtracting keeps the unsigned value from passing below zero.
    const std::size_t new_span_end = span_end + changed.size() - content.size();
    const DocumentMutation mutation = MutationPlacement(content).replacement(
        span_start, span_end, std::string_view(changed).substr(span_start, new_span_end - span_start));
    std::string message =
        deletion ? str_cat("Deleted ", count, " occurrence(s) of '", find, "'. Context: ")
                 : str_cat("Replaced ", count, " occurrence(s) of '", find, "' \u2192 '",
                           truncate_with_ellipsis(replacement, 50), "'. Context: ");
    message += context_snippet(changed, span_start, 50);
    // Must come last: the placement above views the old content, and the snippet and the
    // mutation's new text are read from `changed`, which is moved from here.
    content = std::move(changed);
    return Applied{std::move(message), mutation};
}

Applied insert_content(std::string& content, const InsertOperation& operation)
{
    auto place = resolve_insert_anchor(content, operation.position);
    if (!place)
        return {str_cat("Insert failed: ", place.error().message()), std::nullopt};

    // Views `content`, so the mutation has to be built before the insertion below, which may move
    // the string's storage and shifts the offsets.
    const MutationPlacement placement(content);
    // The append stands for AtEnd; the other kinds overwrite it.
    DocumentMutation mutation = AppendMutation{operation.content};
    switch (place->kind) {
    case InsertAnchorKind::AtEnd: break;
    case InsertAnchorKind::AtOffset:
    case InsertAnchorKind::AfterText:
        mutation = placement.insertion_after(place->anchor_start, place->offset, operation.content);
        break;
    // resolve_insert_anchor sets the anchor text for this kind, so it can be dereferenced here.
    // The offset is the start of the line, which may lie before the anchor itself.
    case InsertAnchorKind::BeforeText:
        mutation = placement.insertion_before(place->offset, place->anchor_start + place->anchor_text->size(),
                                              operation.content);
        break;
    }
    content.insert(place->offset, operation.content);
    return {str_cat("Inserted content ", place->description, ". Preview: \u00AB",
                    truncate_with_ellipsis(operation.content, 100), "\u00BB"),
            std::move(mutation)};
}

// The line count of appended content: its line feeds, plus one for text after the last.
std::size_t count_lines(std::string_view text)
{
    // "a\nb" counts 1 line feed plus 1 for "b", so 2; "a\n" counts 1 and an empty text 0.
    std::size_t lines = 0;
    for (const char character : text)
        lines += character == '\n';
    if (!text.empty() && text.back() != '\n')
        ++lines;
    return lines;
}

} // namespace

DocumentToolResult edit_document(const nlohmann::ordered_json& input, DocumentWorkingCopy& working_copy)
{
    // Nothing has been touched yet, so a bad input returns with the working copy as it was.
    auto read = read_edit_document_input(input);
    if (!read)
        return {str_cat("Invalid input: ", read.error().message()), true, {}};
    if (read->operations.empty())
        return {"No operations provided", true, {}};

    std::string& content = working_copy.content;
    std::vector<std::string> messages;
    std::vector<DocumentMutation> mutations;
    for (const auto& operation : read->operations) {
        std::optional<Applied> applied;
        if (const auto* replace = std::get_if<ReplaceOperation>(&operation)) {
            applied = replace_matches(content, replace->find, replace->replace, MatchAll{replace->match_all},
                                      CaseSensitive{replace->case_sensitive}, false);
        } else if (const auto* deletion = std::get_if<DeleteOperation>(&operation)) {
            applied = replace_matches(content, deletion->find, "", MatchAll{deletion->match_all}, CaseSensitive::No, true);
        } else {
            applied = insert_content(content, std::get<InsertOperation>(operation));
        }
        // The operation matched but left the text as it was; it adds neither a message nor a
        // mutation.
        if (!applied)
            continue;
        messages.push_back(std::move(applied->message));
        // A failed operation adds only its message. The loop goes on, and changes already made
        // stay.
        if (applied->mutation)
            mutations.push_back(std::move(*applied->mutation));
    }

    std::string summary;
    for (std::size_t index = 0; index < messages.size(); ++index)
        summary += (index ? "; " : "") + messages[index];
    // Reached when every operation was a replacement or deletion that changed nothing, since
    // failures do leave a message.
    if (messages.empty())
        summary = "No operations performed";
    // Without a change there is nothing to review, so the plain summary is returned without the
    // prefix and payload used below.
    if (mutations.empty())
        return {std::move(summary), false, {}};
    auto text = result_text(kEditReviewPrefix, EditReviewPayload{mutations.size(), summary});
    // The working copy has already changed, so the mutations are handed over even when the text
    // could not be written; without them the page would fall behind.
    if (!text)
        return {std::string(kUnwritableResultText), true, std::move(mutations)};
    return {std::move(*text), false, std::move(mutations)};
}

DocumentToolResult append_content(const nlohmann::ordered_json& input, DocumentWorkingCopy& working_copy)
{
    const auto content = input.is_object() ? input.find("content") : input.end();
    if (!input.is_object() || content == input.end() || !content->is_string())
        return {"Missing required parameter: content", true, {}};
    const auto separator = input.find("separator");
    std::string appended;
    // A separator of another type, null included, counts as absent.
    if (separator != input.end() && separator->is_string())
        appended = separator->get<std::string>();
    else if (!working_copy.content.empty())
        appended = "\n\n";
    const std::string& text = content->get_ref<const std::string&>();
    appended += text;
    working_copy.content += appended;
    // The mutation carries the separator as well, so the page adds the same bytes as the working
    // copy; the count covers the text alone. Appending "B\nC" to "A" adds "\n\nB\nC" and reports 2
    // lines.
    return {str_cat("Appended ", count_lines(text), " line(s)"), false, {AppendMutation{std::move(appended)}}};
}

} // namespace ostrel::chat_tools
