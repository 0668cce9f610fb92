#pragma once

// How the system names a section of a document: the cleaned words of its heading, the section
// number that legal and formal documents print at its start, and an anchor that is unique within
// the document. The page computes the same anchors from the same titles (its heading-anchor rule),
// so the slug rule below must not drift from it.
//
// All three are pure functions of their arguments; the regular expressions they use are compiled
// once per process, on first use, and shared read-only by every thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ostrel::documents {

// The anchors handed out so far in one document. The caller owns it, starts each document (an
// outline, a playbook) with an empty one and passes it for every heading in document order. An
// anchor that has served as the base of suffixed anchors holds the next suffix to try; every
// other anchor holds 1.
using AnchorCounters = std::unordered_map<std::string, std::uint32_t>;

// The heading's words: a trailing run of "#" after white space removed (hash marks attached to
// the last word stay), every "**", "__", "~~", "*", "_" and backtick removed wherever it stands
// (a single "~" stays), and Unicode white space trimmed. Leading "#" marks are not removed.
std::string clean_heading_text(std::string_view text);

// The section number at the start of the cleaned heading, tried in this order:
//   dotted number  "1.", "1.2.3", "2)"  then white space or the end   -> "1", "1.2.3", "2"
//   section sign   "§ 12a"                                           -> "12a"
//   article        "Art.5", "Artykuł 12", "Article 3b" (any case)    -> "5", "12", "3b"
//   roman numeral  "IV." or "IV)" (capitals I V X L C only), then white space or the end -> "IV"
// Digits are any Unicode decimal digits. Nothing when no pattern matches.
std::optional<std::string> detect_heading_number(std::string_view text);

// The anchor of a heading: the cleaned text in Unicode NFC, lower-cased with the full mapping
// (final sigma included); then letters (Alphabetic) and numbers (Nd, Nl, No) kept, each space
// U+0020 turned into "-" (runs not merged), "-" and "_" kept, everything else dropped; "-" trimmed
// at both ends; "section" when nothing is left. The first heading with a slug keeps it; later ones
// get "-1", "-2", ... from the slug's counter, skipping anchors already handed out. `counters`
// then holds the anchor.
std::string make_heading_anchor(std::string_view text, AnchorCounters& counters);

// The slug of `text` before the uniqueness step (the part the page must reproduce exactly).
std::string heading_slug(std::string_view text);

} // namespace ostrel::documents
