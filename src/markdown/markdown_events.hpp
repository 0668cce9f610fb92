#pragma once

// A parsed document as a flat stream of events, the way a pull parser hands it out: the start and
// the end of each element, and the leaves between them, each with the byte range of the source it
// came from (for a start and an end, the range of the whole element).
//
// The stream is more than a walk of the tree: it applies the syntax that readers of running text
// expect and cmark-gfm does not know, as passes of its own over the inline text.
// - Adjacent text nodes are joined into one text event (cmark-gfm splits text at every bracket).
// - Wiki links: "[[target]]" reads "target", "[[target|label]]" reads "label".
// - Superscript: "^x^" (no white space inside) reads "x". Subscript "~x~" is already read by the
//   strikethrough extension, with the same visible text.
// - Block-quote kinds: a block quote whose first line is "[!NOTE]", "[!TIP]", "[!IMPORTANT]",
//   "[!WARNING]" or "[!CAUTION]" (any case) carries the kind, lower-cased, as the text of its start
//   event, and that line gives no events.
// - Definition lists: a line of a paragraph that begins with ": " after a line of text is a
//   definition of the term above it; the ": " marker is no text. The line break before it stays a
//   soft break, so term and definition do not run together.
// - The paragraphs of a tight list's items give no start and end events: their text belongs to
//   the item directly, so a reader that ends paragraphs with a blank line puts none inside a list.
// - A code block gives its code as one text event; a metadata block at the start of the text
//   (parse_options.hpp) gives the lines between its fences as one text event, so its content
//   reads as ordinary text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "markdown/markdown_document.hpp"

namespace ostrel::markdown {

enum class EventKind : std::uint8_t {
    Start,
    End,
    Text,
    Code,      // an inline code span; `text` is the code without its backticks
    SoftBreak,
    HardBreak,
    Html,      // an HTML block or inline HTML
    Math,
    FootnoteReference,
    Rule,      // a thematic break
};

struct Event {
    EventKind kind = EventKind::Text;
    // Start, End: the element. Leaves: the node they come from (a joined text: the first one's).
    NodeKind element = NodeKind::Text;
    const Node* node = nullptr;
    std::size_t start = 0;
    std::size_t end = 0;
    // Text, Code, Math, Html: the content. Start of a block quote: its kind ("note"), or empty.
    std::string text;
};

// What stood before the text that was parsed, for a reader that parses a long text a stretch at a
// time: a stretch that begins after a paragraph reads a definition marker on its first line as
// the whole text would.
enum class EventsFollow : std::uint8_t { Nothing, Paragraph };

// The events of `document` in document order (the Document element itself gives none). Never
// fails.
std::vector<Event> document_events(const Document& document, EventsFollow follows = EventsFollow::Nothing);

// "start", "end", "text", ... for diagnostics and tests.
std::string_view event_kind_name(EventKind kind);

} // namespace ostrel::markdown
