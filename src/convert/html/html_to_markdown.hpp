#pragma once

// Our HTML-to-Markdown writer over gumbo's tree, with fixed settings that shape the user's files:
// ATX headings, a line break as two spaces and a line feed, code blocks fenced with three
// backticks, bullets "*" and three spaces, thematic breaks "* * *", emphasis "*", strong "**",
// tables of data as pipe tables (render_markdown_table), tables that lay the page out as the blocks
// their cells hold (html_layout_tables.hpp).
//
// Outside HTML never becomes active HTML in the user's document: script, style, noscript,
// template, iframe, object, embed (and the head, svg and math) go with their content; no element
// passes through as raw HTML (an unknown one gives its text); a link or picture with a script
// scheme keeps only its text; text that Markdown would read as a tag, an entity or markup is
// escaped with backslashes.

#include <gumbo.h>

#include "convert/assets/image_assets.hpp"

#include <string>
#include <string_view>

namespace ostrel::convert {

// What the writer left out of the page's tables (markdown_table.hpp's bounds).
struct HtmlTableCuts {
    bool long_rows = false;    // cells past kMaxTableRowCells in a row
    bool large_tables = false; // rows past kMaxTableCells in a table
};

// The Markdown of an HTML text (valid UTF-8), untrimmed. Never fails. The text is released as soon
// as it is parsed, since the tree holds copies of everything the writer reads.
// The tree is parsed into a GumboArena, which takes about a quarter less memory than malloc.
// With a collector, pictures given inline ("data:" addresses) are offered to it and written as
// links to their assets (or the comment on a picture left out); without one they stay addresses.
// With `cuts`, what the table bounds left out is reported there.
std::string html_to_markdown(std::string html, ImageCollector* collector = nullptr, HtmlTableCuts* cuts = nullptr);

// The Markdown of a tree gumbo has parsed (its document node), however its memory was allocated.
std::string markdown_of_gumbo_tree(const GumboNode& document, ImageCollector* collector = nullptr,
                                   HtmlTableCuts* cuts = nullptr);

} // namespace ostrel::convert
