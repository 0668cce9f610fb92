#pragma once

// The case-insensitive line test of the text search: a line matches when its full Unicode
// lower-case form contains the lower-cased query.

#include <string>
#include <string_view>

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

// The lower-case form of ASCII `ascii` written to `out`, which has room for as many bytes.
void lowercase_ascii_into(std::string_view ascii, char* out);

// True when every byte is below 0x80.
bool is_ascii_text(std::string_view text);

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

private:
    std::string m_query;
    bool m_query_ascii = true;
};

} // namespace ostrel::search
