#pragma once

// The Markdown chunker: one pure function from a document's body to its chunks.
//
// It reads the body as the Markdown adapter's event stream (markdown/markdown_events.hpp) with all
// extensions on, in one pass:
// - a heading closes the piece gathered so far and opens the piece of its section, whose text
//   begins with the heading's title; the section path is the titles of the open headings;
// - a code block is a piece of its own (kind code), a list too (kind list; its items become lines
//   beginning with "- ", nested lists close the outer list's piece at their end);
// - paragraphs end with a blank line; inline code keeps its backticks; HTML, math, footnote
//   references, rules and task markers add nothing;
// - a running-text piece that grows past `max_tokens` is cut once per text event, after the last
//   sentence end within the budget (util/text.hpp's find_sentence_cut).
// Then pieces below `min_tokens` are merged into the piece before them (their token counts
// added), and the byte offsets are turned into UTF-16 offsets in one walk of the text.
//
// Tokens are estimated from bytes: ceil(bytes / 4), so text in a script of multi-byte characters
// counts more tokens per character than ASCII text. Code and list pieces are never cut, so a
// chunk can exceed `max_tokens`.

#include <cstdint>
#include <string_view>
#include <vector>

#include "indexing/chunking/chunk.hpp"

namespace ostrel::indexing {

// The maximum and the minimum every caller passes.
inline constexpr std::uint64_t kChunkMaxTokens = 500;
inline constexpr std::uint64_t kChunkMinTokens = 50;

// The chunks of `text` (a body, front matter already removed) in document order; empty when the
// text holds nothing but white space or elements without text. `title` is the section path of
// text under no heading. Never fails; keeps no state between calls.
std::vector<Chunk> chunk_markdown(std::string_view text, std::uint64_t max_tokens, std::uint64_t min_tokens,
                                  std::string_view title);

// ceil(bytes × 0.25) in single precision, as an unsigned 64-bit count (saturating).
std::uint64_t estimate_tokens(std::size_t bytes);

} // namespace ostrel::indexing
