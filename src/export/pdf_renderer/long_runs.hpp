#pragma once

// Bounds on what one Pango layout is given. Pango's line breaking costs time that grows with the
// square of the length of a run it cannot break at a word boundary, so a 100,000-character word or
// a pasted blob of base64 would hold an export for minutes; and a layout whose text is wider than
// Pango's integer units reach (some two million points on one line) comes out empty. So:
//   - in a run with no break opportunity for more than kLongRun characters, every character after
//     those gets one: a zero-width space (U+200B: no glyph, no width, not in the PDF's text, and
//     joining-transparent, so Arabic letters keep their forms) goes before it. The run then breaks
//     exactly where it overflows the line, and a line costs only its own characters;
//   - a text longer than kMaxPieceBytes is laid out in pieces of at most that many bytes, each
//     ending at a line break (left out) or after a space where there is one in its second half.

#include <cstddef>
#include <vector>

#include "export/pdf_renderer/inline_runs.hpp"

namespace ostrel::pdf {

inline constexpr std::size_t kLongRun = 48;
inline constexpr std::size_t kMaxPieceBytes = 32 * 1024;

// `run` with the break opportunities added and its spans moved with the text. A run with none to
// add (one that went through here already among them) comes back unchanged. No opportunity goes before a combining mark, a joiner, a variation
// selector or an emoji modifier, nor after a joiner, so no character cluster is split.
TextRun break_long_runs(const TextRun& run);

// `run` cut into pieces of at most kMaxPieceBytes bytes (one piece when it is no longer), never
// inside a character, each with the parts of the spans that fall in it.
std::vector<TextRun> layout_pieces(const TextRun& run);

} // namespace ostrel::pdf
