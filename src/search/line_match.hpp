#pragma once

// The case-insensitive line test of the text search: a line matches when its full Unicode
// lower-case form contains the lower-cased query.

#include <string>
#include <string_view>

namespace ostrel::search {

// The full lower-case mapping of UTF-8 `text` (root locale, final sigma included; a character may
// become several). Bytes that are not UTF-8 become U+FFFD first.
std::string lowercase_text(std::string_view text);

// A query lower-cased once, tested against many lines. Lines that are all ASCII are tested in
// place, without a copy; a line with other bytes is lower-cased through ICU first, since such a
// line can match even an ASCII query (U+212A KELVIN SIGN lower-cases to "k").
class LineMatcher {
public:
    // `lowered_query` must already be lower-cased.
    explicit LineMatcher(std::string lowered_query);

    bool matches(std::string_view line) const;
    const std::string& query() const { return m_query; }

private:
    std::string m_query;
    bool m_query_ascii = true;
};

} // namespace ostrel::search
