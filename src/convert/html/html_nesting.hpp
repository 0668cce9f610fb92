#pragma once

// How deeply the elements of a page will nest once parsed, told from its text without parsing it.
// gumbo has no depth limit of its own, and each start tag makes it search the stack of open
// elements, so a page of a hundred thousand unclosed elements keeps it busy for minutes: such a
// page is refused before it is parsed.
//
// The estimate follows the parser's main rules: an end tag closes its element and whatever is open
// above it (an end tag of nothing open changes nothing); void elements, elements whose end tag may
// be left out (p, li, td, tr, option, ...) and the text of script, style and the like open nothing;
// a link, button or heading opened inside another of its kind closes the first. It errs towards
// more depth only for pages that nest elements no browser would nest.
//
// An element closed while a block opened inside it is still open leaves the block open, as the
// parser does for formatting elements (b, i, a, ...).
//
// The parser also compares each attribute of an element with those before it, so an element of a
// million attributes keeps it busy for hours: a tag with more than kMaxHtmlAttributes is refused.
//
// Depth alone is not enough: each step of the parser (a start tag, a character of text) searches
// the open elements, so text inside thousands of open elements is slow too. The estimated work is
// bounded as well.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ostrel::convert {

inline constexpr std::size_t kMaxHtmlNesting = 4'096;
// The parser's searches of its stack, estimated as the open depth at each start tag and at each
// character of text, summed: a page of megabytes of text inside a few thousand levels costs as much
// as a deeper one. gumbo takes about 1.7 ns a step (measured: 25 s for 3.6 MB of text inside 4,000
// open formatting elements), so this is about 8 seconds of parsing.
inline constexpr std::uint64_t kMaxHtmlParseWork = 5'000'000'000;

// No page that a person or a program writes for reading holds an element with more.
inline constexpr std::size_t kMaxHtmlAttributes = 10'000;

enum class HtmlNesting { Fine, TooDeep, TooMuchWork, TooManyAttributes };

HtmlNesting check_html_nesting(std::string_view html);

} // namespace ostrel::convert
