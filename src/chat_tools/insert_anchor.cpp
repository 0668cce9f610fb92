// resolve_insert_anchor: where an edit's content goes.

#include <charconv>

#include "chat_tools/text_match.hpp"
#include "util/str_cat.hpp"
#include "util/white_space.hpp"

namespace ostrel::chat_tools {

namespace {

// Digits with one optional leading "+", at most 2^64 − 1.
std::optional<std::uint64_t> read_line_number(std::string_view text)
{
    // Only one sign is dropped: "+5" reads as 5, while "++5" fails the digit test and "+" alone is
    // empty.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    for (const char character : text)
        if (character < '0' || character > '9')
            return std::nullopt;
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // from_chars reports a number too large for 64 bits as an error, so the caller then treats the
    // position as ordinary anchor text.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

InsertAnchor after_line(std::string_view document, std::uint64_t line)
{
    if (line == 0)
        return {InsertAnchorKind::AtOffset, 0, "after line 0 (start)", std::nullopt, 0};
    std::size_t line_start = 0;
    std::uint64_t seen = 0;
    for (std::size_t position = 0; position < document.size(); ++position) {
        if (document[position] != '\n')
            continue;
        if (++seen == line) {
            const std::string_view text = document.substr(line_start, position - line_start);
            InsertAnchor place{InsertAnchorKind::AtOffset, position + 1, str_cat("after line ", line), std::nullopt,
                               position + 1};
            // An empty line has no text to quote, so its anchor start stays equal to the offset;
            // insertion_after then picks a quote itself.
            if (!text.empty()) {
                place.kind = InsertAnchorKind::AfterText;
                place.anchor_text = std::string(text);
                place.anchor_start = line_start;
            }
            return place;
        }
        line_start = position + 1;
    }
    return {InsertAnchorKind::AtEnd, document.size(), str_cat("after line ", line, " (at end)"), std::nullopt,
            document.size()};
}

} // namespace

// Tries the fixed positions first, then the line form, and last a text anchor, so "start" alone is
// the document's start while "after: start" searches for that word.
Result<InsertAnchor> resolve_insert_anchor(std::string_view document, std::string_view position)
{
    // The lowered copy serves only the keywords and the line form, which therefore ignore case and
    // outer white space. `key` is a view into it, so it has to stay a named local.
    const std::string lowered = unicode_lowercase_keeping_bytes(position);
    const std::string_view key = trim_white_space(lowered);
    if (key == "start")
        return InsertAnchor{InsertAnchorKind::AtOffset, 0, "start of document", std::nullopt, 0};
    if (key == "end")
        return InsertAnchor{InsertAnchorKind::AtEnd, document.size(), "end of document", std::nullopt, document.size()};
    constexpr std::string_view kAfterLine = "after line ";
    if (key.size() > kAfterLine.size() && key.starts_with(kAfterLine)) {
        // A number that cannot be read, as in "after line two", is no error: the whole position
        // goes on to be searched for as text.
        if (auto line = read_line_number(trim_white_space(key.substr(kAfterLine.size()))))
            return after_line(document, *line);
    }

    bool before = false;
    // Taken from the position as written, so messages quote the anchor in its own case. The two
    // prefixes must be in lower case and at the very first byte; without one, the content goes
    // after the anchor.
    std::string_view anchor = position;
    if (anchor.starts_with("after:")) {
        anchor.remove_prefix(6);
    } else if (anchor.starts_with("before:")) {
        anchor.remove_prefix(7);
        before = true;
    }
    anchor = trim_white_space(anchor);
    if (anchor.empty())
        return fail("Empty anchor text for insert position");

    const auto ranges = find_pattern_matches(document, anchor, MatchAll::No, CaseSensitive::No);
    if (ranges.empty()) {
        std::string message = str_cat("Anchor text not found: '", truncate_with_ellipsis(anchor, 50), "'");
        if (auto nearest = find_nearest_match(document, anchor))
            message += str_cat(". Nearest match (", format_percent(nearest->score), "% similar): '",
                               truncate_with_ellipsis(nearest->window, 80), "'");
        return fail(std::move(message));
    }
    const TextRange range = ranges.front();
    const std::string anchor_text = matched_substring(document, range, anchor);
    if (before) {
        // The match's line begins behind the last line feed before it. The test for 0 is needed
        // because 0 - 1 wraps to the largest value, and rfind would then search the whole
        // document. In "one\ntwo x" the anchor "x" starts at 8, the line feed is at 3, and the
        // offset is 4.
        const std::size_t line_feed = range.start == 0 ? std::string_view::npos : document.rfind('\n', range.start - 1);
        const std::size_t offset = line_feed == std::string_view::npos ? 0 : line_feed + 1;
        return InsertAnchor{InsertAnchorKind::BeforeText, offset,
                            str_cat("before \"", truncate_with_ellipsis(anchor, 50), "\""), anchor_text, range.start};
    }
    const std::size_t line_feed = document.find('\n', range.end);
    // The place is the line feed itself, so the content joins the end of the line where the match
    // ends. Without a further line feed it is directly behind the match.
    const std::size_t offset = line_feed == std::string_view::npos ? range.end : line_feed;
    return InsertAnchor{InsertAnchorKind::AfterText, offset, str_cat("after \"", truncate_with_ellipsis(anchor, 50), "\""),
                        anchor_text, range.start};
}

} // namespace ostrel::chat_tools
