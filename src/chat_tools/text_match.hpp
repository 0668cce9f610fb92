#pragma once

// Finding the text that the model names in a tool call inside the working copy of the document,
// and shaping texts for the model. The model quotes imperfectly, so a pattern that is not found as
// written is sought again with white space collapsed, then approximately (normalised Levenshtein
// similarity of at least 0.85 over windows of the pattern's length). All functions are pure.
//
// Texts are UTF-8; positions are byte offsets on character boundaries; "character" means Unicode
// scalar value; white space is util/white_space.hpp's set; lower-casing is util/text_case.hpp's
// LoweredText.
//
// The approximate step and `find_nearest_match` are bounded: a pattern of more than
// kMaxApproximatePatternChars characters, or a search that would take more than
// kApproximateCellBudget edit-distance cells, is given up and answers as if nothing was found.
// Below the bound they give exactly the results of comparing every window in full.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/result.hpp"
#include "util/text_case.hpp"

namespace ostrel::chat_tools {

using TextRange = ByteRange;

enum class MatchAll : bool { No = false, Yes = true };
enum class CaseSensitive : bool { No = false, Yes = true };

inline constexpr std::size_t kMaxApproximatePatternChars = 1000;
inline constexpr std::uint64_t kApproximateCellBudget = 100'000'000;

// The ranges where `pattern` occurs in `text`, ordered by start; empty when nothing matched or
// the pattern is empty. Steps, the first that finds anything deciding: exact occurrences (never
// overlapping, leftmost first; only the first without match all), the same with every run of
// white space in both texts collapsed to one space (the pattern trimmed), and the leftmost
// window of the pattern's length in characters within ⌊15·W/100⌋ edits. The approximate step
// reports one window even with match all: text that merely looks like an inexact quote is never
// taken for several quotes of it. Unless case-sensitive, both texts are lowered first and the
// ranges cover the source characters behind the lowered match.
std::vector<TextRange> find_pattern_matches(std::string_view text, std::string_view pattern, MatchAll match_all,
                                            CaseSensitive case_sensitive);

// Exact, non-overlapping occurrences of a non-empty `pattern`, leftmost first, in linear time.
std::vector<TextRange> find_exact_matches(std::string_view text, std::string_view pattern, MatchAll match_all);

struct NearestMatch {
    double score = 0;   // similarity, above 0.5
    std::string window; // the text's own characters behind the best window
};

// The window of the pattern's length (after lowering both) most similar to the pattern, the
// leftmost among equals, when its similarity is above 0.5; none for an empty text or pattern,
// a text shorter than the pattern, or a search beyond the bound.
std::optional<NearestMatch> find_nearest_match(std::string_view text, std::string_view pattern);

// The text of `range` when it is a valid slice of `text`, else a copy of `pattern`.
std::string matched_substring(std::string_view text, TextRange range, std::string_view pattern);

// `text` with each range replaced by `replacement`, in the order given; a range that starts
// before the end of the last one applied, or ends before its start, is skipped with a warning.
// Gives the new text and the number of ranges replaced.
std::pair<std::string, std::size_t> replace_at_positions(std::string_view text, const std::vector<TextRange>& ranges,
                                                         std::string_view replacement);

enum class InsertAnchorKind : std::uint8_t { AtOffset, AfterText, BeforeText, AtEnd };

struct InsertAnchor {
    InsertAnchorKind kind = InsertAnchorKind::AtOffset;
    std::size_t offset = 0;
    std::string description;
    std::optional<std::string> anchor_text; // for AfterText and BeforeText
    // Where anchor_text begins in the document (line N's start for "after line N"); for the
    // other kinds the offset itself.
    std::size_t anchor_start = 0;

    bool operator==(const InsertAnchor&) const = default;
};

// Where content goes for an insert position as the model wrote it: "start", "end", "after line N"
// (case and surrounding white space ignored), "after: <text>", "before: <text>" or a bare anchor
// text to insert after. An anchor goes after the end of its line, or before the start of its
// line. Fails with the model's message: "Empty anchor text for insert position", or "Anchor text
// not found: '…'" with the nearest match when there is one.
Result<InsertAnchor> resolve_insert_anchor(std::string_view document, std::string_view position);

// `text` when it has at most `limit` characters; else cut after `limit` characters (moved back
// to the last white-space character among them, when there is one), "...", two line feeds and
// "[Truncated - N more characters. Use semantic_search for specific queries.]".
std::string truncate_chars_trimmed(std::string_view text, std::uint64_t limit);

// "«", "..." when more than `n` characters precede `offset`, the `n` characters before and the
// `n` characters from `offset` (clamped and moved back to a character boundary), "..." when more
// than `n` follow, "»".
std::string context_snippet(std::string_view text, std::size_t offset, std::size_t n);

// The first `n` characters and "..." when the text is longer, else the text.
std::string truncate_with_ellipsis(std::string_view text, std::size_t n);

// A colour code for a colour as the model wrote it: a named colour, a hex form (#rgb, #rgba,
// #rrggbb, #rrggbbaa) lowered, else yellow "#eab308".
std::string normalize_color(std::string_view colour);

// Unicode scalar values in valid UTF-8.
std::size_t count_chars(std::string_view text);

// ⌈bytes × 0.25⌉, saturated to 32 bits.
std::uint32_t estimate_tokens(std::size_t bytes);

// s × 100 with no decimals, a half going to the even neighbour ("%.0f").
std::string format_percent(double score);

} // namespace ostrel::chat_tools
