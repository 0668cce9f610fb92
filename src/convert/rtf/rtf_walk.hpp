#pragma once

// The one walk over an RTF file that both the converter and the preview make, token by token as
// the tokenizer cuts them. It keeps plain text, paragraph breaks, bold and italic and characters
// given by number, gives white space for tabs, line breaks, cells and rows, and drops the font,
// colour, file and style tables, ignorable destinations and pictures (which it counts). A footnote
// (its group "\footnote", also when marked ignorable) is kept apart: its text is written by a
// writer of its own, and the body gets the note's number between the style's note marks. So is
// the text of a text box ("\shptxt" in a shape's instructions): it is written after the paragraph
// the shape stands in; the shape's fallback form for older readers ("\shprslt") is dropped.
//
// A reviewed document reads as its accepted text: text marked deleted ("\deleted", a character
// property like bold) is left out, a paragraph mark among it too, and inserted text ("\revised")
// is kept; either mark is reported.
//
// Character formatting belongs to its group, as RTF defines it: a group starts with the formatting
// of the group around it and the formatting it sets ends with it. An ignorable destination ("\*")
// and a table skip the rest of their own group; a skip met inside a skipped group changes nothing.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/rtf/rtf_text_writer.hpp"
#include "util/result.hpp"

namespace ostrel::convert::rtf {

struct RtfWalkResult {
    std::string text;                    // what the writer made, marks closed
    std::uint64_t pictures_outside = 0;  // picture groups met outside skipped groups
    std::uint64_t pictures_inside = 0;   // and inside them (such as a picture's preferred form)
    std::vector<std::string> notes;      // the footnotes' texts on one line each, note 1 first
    std::uint64_t notes_left_out = 0;    // footnotes met inside skipped groups
    bool tracked_changes = false;        // text marked deleted or inserted was met
};

// Walks `rtf` (the file's bytes) into a writer of `style` whose output begins with `start`. Fails
// only when the text is not RTF (the tokenizer's refusal).
Result<RtfWalkResult> walk_rtf(std::string_view rtf, const RtfOutputStyle& style, std::string start);

} // namespace ostrel::convert::rtf
