#pragma once

// Finding where a query that starts with a letter other than ASCII (Greek, Cyrillic, an accented
// capital) may occur in a text, without lower-casing the text: the places where the text holds
// the query's first character or one whose lower case it is, followed by characters whose lower
// case is the query's next ones. A text without such a place cannot hold the query once it is
// lower-cased; one with it is then looked at line by line.
//
// Each character of a text lower-cases to one character, except U+0130, which becomes "i" and
// U+0307, and U+03A3, which becomes U+03C3 or, at a word's end, U+03C2: a query that holds "i",
// U+0307 or U+FFFD (what bytes that are not UTF-8 become) is not looked for this way, and U+03A3
// stands for both sigmas.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::search {

class FoldedStartFinder {
public:
    // For a query already lower-cased; `usable()` tells whether it can be looked for this way.
    explicit FoldedStartFinder(std::string_view lowered_query);

    bool usable() const { return !m_starts.empty(); }

    // The first offset at or after `from` where `text` holds such a place, or none. Only for a
    // usable finder. `certain` is set when the place holds no U+03A3: its lower case is then the
    // query itself, and its line matches without being lower-cased.
    std::optional<std::size_t> find(std::string_view text, std::size_t from, bool& certain) const;

private:
    bool rest_matches(std::string_view text, std::size_t at, bool& certain) const;

    std::vector<char32_t> m_query;    // the query's code points
    std::vector<std::string> m_starts; // the UTF-8 of each character that lower-cases to the first
    std::string m_sigma_capital;       // U+03A3, whose lower case depends on its neighbours
};

} // namespace ostrel::search
