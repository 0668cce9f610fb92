#pragma once

// Text helpers that commands of many features share: the shown and stored form of a path, the
// cut of a text at a sentence end within a token budget, and the wording of a failed write.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace ostrel {

// The text form of a path that the system shows and stores: bytes that are not UTF-8 become
// U+FFFD, then `normalize_path_string` applies (a Windows verbatim prefix removed; backslashes,
// ordinary file-name characters here, kept). Never fails.
std::string display_path(const std::filesystem::path& path);

// Where to cut UTF-8 `text` so that the part before the cut fits `tokens` tokens of 4 bytes
// each. Always a character boundary:
// - the whole length when the text fits (or tokens >= 2^62); 0 for 0 tokens;
// - else after the last ".", "!" or "?" within the budget that white space follows (the white
//   space may begin exactly at the budget), so the punctuation ends the first part;
// - else after the last white-space character within the budget;
// - else the first character boundary at or after the budget (up to 3 bytes beyond it).
// White space is the Unicode White_Space set of util/white_space.hpp.
std::size_t find_sentence_cut(std::string_view text, std::uint64_t tokens);

// How much of an outside value a refusal or a log line quotes.
inline constexpr std::size_t kQuotedPrefixBytes = 200;
// How long a refusal sent to the page or a log line may grow.
inline constexpr std::size_t kMaxMessageBytes = 2000;

// `text` when it is at most `max_bytes` long; else its first `max_bytes` bytes, cut back to a
// character boundary, then "… (<N> bytes)" with N the whole length. A value of megabytes never
// fills an answer or a log file this way.
std::string clip_text(std::string_view text, std::size_t max_bytes);

// A failed write worded for the user: "Failed to write: " followed by the error's text.
// Success passes unchanged.
Result<void> format_write_error(Result<void> outcome);

} // namespace ostrel
