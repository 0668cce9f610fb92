#pragma once

// The case-insensitive line test of the text search: a line matches when its full Unicode
// lower-case form contains the lower-cased query.

#include <string>
#include <string_view>

#include "search/folded_start_find.hpp"

namespace ostrel::search {

// The full lower-case mapping of UTF-8 `text` (root locale, final sigma included; a character may
// become several). Bytes that are not UTF-8 become U+FFFD first.
std::string lowercase_text(std::string_view text);

// The same into `out` (its buffer reused). Line ends stay where they are in the line order: no
// character lower-cases to a line end, and no mapping looks across one.
void lowercase_text_into(std::string_view text, std::string& out);

// The same into `buffer`, which only ever grows (so a buffer reused for many texts is not cleared
// again for each); the view covers the lowered text at its start.
std::string_view lowercase_text_view(std::string_view text, std::string& buffer);

// True when every byte is below 0x80.
bool is_ascii_text(std::string_view text);

// What one pass over a text's bytes tells the search.
struct TextTraits {
    bool ascii = true; // every byte below 0x80
    bool valid = true; // well-formed UTF-8
    // It holds U+0130 or U+212A, the only characters besides ASCII whose lower case has an ASCII
    // byte ("i" with a combining dot, and "k"); no character lower-cases to nothing. Without
    // them, every ASCII byte of the lower-cased text comes from an ASCII byte of the text, with
    // the same neighbours.
    bool lowers_to_ascii = false;
};
TextTraits scan_text(std::string_view text);

// A query lower-cased once, tested against many lines. Lines that are all ASCII are tested in
// place, without a copy; a line with other bytes is lower-cased through ICU first, since such a
// line can match even an ASCII query (U+212A KELVIN SIGN lower-cases to "k").
class LineMatcher {
public:
    // `lowered_query` must already be lower-cased.
    explicit LineMatcher(std::string lowered_query);

    bool matches(std::string_view line) const;
    const std::string& query() const { return m_query; }
    bool query_is_ascii() const { return m_query_ascii; }

    // The longest run of ASCII bytes in the query (the whole query when it is ASCII): a line whose
    // lower case holds the query holds this run with its ASCII capitals lowered, unless it has a
    // character that lower-cases to ASCII (see TextTraits).
    std::string_view ascii_run() const { return std::string_view(m_query).substr(m_run_start, m_run_length); }

    // For a query that starts with a character other than ASCII: where it may occur, found without
    // lower-casing the text (null when the query cannot be looked for that way).
    const FoldedStartFinder* folded_start() const { return m_folded_start.usable() ? &m_folded_start : nullptr; }

private:
    std::string m_query;
    bool m_query_ascii = true;
    std::size_t m_run_start = 0; // an offset, not a view: the query's text moves with the matcher
    std::size_t m_run_length = 0;
    FoldedStartFinder m_folded_start;
};

} // namespace ostrel::search
