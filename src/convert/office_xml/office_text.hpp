#pragma once

// Small text operations the office converters share: references, words appended to a buffer and
// unsigned numbers read from attribute values. None of them fails.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::convert {

// The text a reference stands for, given what stands between "&" and ";": a character reference
// ("#65", "#x41"; the "x" lower-case) gives its one character; "lt", "gt", "amp", "quot" and
// "apos" give theirs; anything else, a failed character reference included, stays as written,
// "&" + content + ";" (content that is not UTF-8 gives "&;").
std::string resolve_entity_reference(std::string_view content);

// Appends `piece`, trimmed of white space, after one space when `buffer` is not empty; a piece of
// white space alone changes nothing.
void append_spaced(std::string& buffer, std::string_view piece);

// An optional "+" followed by decimal digits whose value fits 32 bits unsigned; anything else,
// white space around the number included, gives absent.
std::optional<std::uint32_t> parse_u32_value(std::string_view text);

// The Markdown destination of a link to `target` (trimmed): only an http, https or mailto address
// is kept, with its blanks, parentheses and angle brackets percent-encoded; absent for any other
// (a place inside the document, a relative file, a script).
std::optional<std::string> markdown_link_destination(std::string_view target);

// The warning for embedded objects (charts, formulas) that were left out, counted:
// "1 embedded object (charts, formulas) was left out", "3 embedded objects ... were left out".
std::string embedded_objects_note(std::uint64_t count);

} // namespace ostrel::convert
