#pragma once

// HTML in the Markdown is printed as its text: tags are dropped, the ends of block elements and
// "<br>" become line breaks, entities are read, and script and style contents are left out. An
// "<img>" is never loaded: its "alt" text stands in its place.

#include <string>
#include <string_view>

namespace ostrel::pdf {

enum class HtmlContext { Block, Inline };

// The text of `html`. In a block, runs of blank lines become one line break and the ends are
// trimmed; inline, the text is kept as it stands.
std::string html_to_text(std::string_view html, HtmlContext context);

} // namespace ostrel::pdf
