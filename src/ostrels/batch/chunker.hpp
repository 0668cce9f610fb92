#pragma once

// The section chunker of batch runs: a Markdown document too large for one model call, cut into
// heading-aware sections that together cover the text.
//
// The retry of failed sections cuts the document again with the target stored in its token and
// relies on getting exactly the same sections, so everything here is a pure function of its
// inputs: no settings, no clock, no randomness.
//
// Sizes are UTF-8 byte counts; a text of n bytes is estimated at ceil(n / 4) tokens, held in an
// unsigned 32-bit number that stops at its maximum.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::batch {

// One section of a batch run.
struct BatchSection {
    std::uint32_t index = 0; // from 0
    std::uint32_t total = 0; // the number of sections, the same in every element
    std::vector<std::string> heading_path; // the enclosing headings, outermost first
    // The section's text: a contiguous stretch of the document, except that every section after
    // the first begins with a carried tail of the section before it and "\n\n".
    std::string raw;
    std::uint32_t est_tokens = 0; // estimate_tokens(raw.size())

    bool operator==(const BatchSection&) const = default;
};

// A carried tail is at most this many bytes of the section before.
inline constexpr std::size_t kCarriedTailBytes = 800;

// ceil(bytes / 4), stopping at 4294967295.
std::uint32_t estimate_tokens(std::size_t bytes);

// A heading of the document, in document order.
struct HeadingEntry {
    std::uint8_t level = 0; // 1 to 6
    std::size_t offset = 0; // where the parser reports the heading to begin
    // The heading's plain-text and inline-code pieces joined, white space trimmed at both ends
    // (no markup, link destinations, HTML, math, footnote references or line breaks).
    std::string text;

    bool operator==(const HeadingEntry&) const = default;
};

// Every heading of `text`, parsed once with all Markdown extensions on (so a metadata block at
// the top is not a heading, and heading texts carry typographic quotes and dashes).
std::vector<HeadingEntry> document_headings(std::string_view text);

// The heading path at byte `offset`: the headings that begin at or before it, each closing the
// ones of the same or a deeper level before it; outermost first. A heading beginning exactly at
// `offset` is part of the path. Walks the headings from the start: for many offsets in rising
// order, use HeadingPathCursor.
std::vector<std::string> heading_path_at(std::span<const HeadingEntry> headings, std::size_t offset);

// heading_path_at for offsets asked in rising order, each heading pushed and popped at most once
// over the whole walk. Keeps a view of `headings`, which must outlive it.
class HeadingPathCursor {
public:
    explicit HeadingPathCursor(std::span<const HeadingEntry> headings) : m_headings(headings) {}

    // heading_path_at(headings, offset); `offset` must not be below the one asked before (a
    // smaller one gives the path of the larger).
    std::vector<std::string> path_at(std::size_t offset);

private:
    std::span<const HeadingEntry> m_headings;
    std::size_t m_next = 0;                     // the first heading not yet walked
    std::vector<const HeadingEntry*> m_stack;   // the open headings, outermost first
};

// Cuts `text` into sections of about `target` estimated tokens (0 counts as 1): at level-2
// headings (else level-3 headings), then blank lines, then sentence ends, packing small pieces
// together, each section after the first opening with a carried tail of the one before. Never
// empty: an empty text gives one empty section. Every cut falls on a character boundary.
std::vector<BatchSection> chunk_document_sections(std::string_view text, std::uint32_t target);

} // namespace ostrel::batch
