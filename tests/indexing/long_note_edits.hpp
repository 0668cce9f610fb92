#pragma once

// A long note of every kind of block the chunker reads, and a table of edits of it, for the tests
// that check a chunking from the middle against a chunking of the whole text.

#include <cstddef>
#include <string>
#include <vector>

namespace ostrel::testing {

// About `bytes` of Markdown in sections that differ from one another: headings of three levels
// (one underlined), paragraphs with inline code, emphasis, links, wiki links and math, a paragraph
// followed by a definition line, bullet, numbered, nested and loose lists, task lists, fenced and
// indented code, block quotes with a kind, tables, HTML blocks and rules; "\r\n" line ends with
// `crlf`.
std::string long_note(std::size_t bytes, bool crlf = false);

struct NoteEdit {
    std::string name;
    std::string text; // the whole edited note
};

// The edits of `note` (a long_note): at the start, in the middle and at the end, inside a heading,
// a deletion across many chunks, at a recorded point, a code fence opened and never closed, a
// definition line made and unmade, a list continued, a heading's level changed, an appended
// section, a reference definition (which no chunking from the middle can take), and an edit that
// changes nothing the chunker reads.
std::vector<NoteEdit> note_edits(const std::string& note);

} // namespace ostrel::testing
