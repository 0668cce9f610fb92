#pragma once

// The lines of one text that the text search reports: those of its body (the front matter is not
// searched; line numbers count from the body's first line) whose lower-cased form holds the
// lower-cased query, each with the lines around it.

#include <cstdint>
#include <string_view>
#include <vector>

#include "search/line_match.hpp"
#include "search/workspace_text_search.hpp"

namespace ostrel::search {

// One line that matches, as views into the searched text: its number in the body (from 1), the
// line and the lines around it (empty for none), without their line ends.
struct LineHit {
    std::uint64_t line_number = 0;
    std::string_view line;
    std::string_view before;
    std::string_view after;
};

// Takes the hits of a text one by one, in line order; the views hold only during the call.
class LineHitSink {
public:
    virtual void take(const LineHit& hit) = 0;

protected:
    ~LineHitSink() = default;
};

// Gives the first `limit` hits of `text` to `sink` and returns how many it gave. With `utf8_only`,
// a text that is not well-formed UTF-8 gives none (a file); without it, its bytes that are not
// become U+FFFD (a text in memory).
std::uint64_t search_body_lines(std::string_view text, bool utf8_only, const LineMatcher& matcher, std::uint64_t limit,
                                LineHitSink& sink);

// The same as records: appends the hits of `text` to `hits` until `hits` holds `limit`. The hits'
// file path and name are left empty: the caller names them, and only when there are any.
void search_body_lines(std::string_view text, bool utf8_only, const LineMatcher& matcher, std::uint64_t limit,
                       std::vector<WorkspaceSearchHit>& hits);

} // namespace ostrel::search
