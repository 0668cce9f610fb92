#pragma once

// A long JSON string read straight from the text, for the strict reader (json_parse.cpp): the
// parser's own lexer holds a string twice while it reads it (its raw text and its decoded text,
// grown by doubling), which for a document of hundreds of MB sent as one argument is three times
// the body at once. Read here, a string costs its decoded text, in one buffer the size of its raw
// text; and where the text is dropped once parsed, the raw text's pages go back to the system as
// the decoding passes them, so that the body is held about once.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "util/json/json_parse.hpp"

namespace ostrel::json {

// Strings whose raw text is shorter are left to the parser.
inline constexpr std::size_t kLongStringBytes = 64 * 1024;

struct LongString {
    std::string text;          // decoded
    std::size_t closing_quote; // its offset in the text read
};

// The string whose raw text begins at `from` in `text` (just past its opening quote), decoded as
// the JSON parser decodes it, when its raw text is at least kLongStringBytes long. Nothing for a
// shorter string, and nothing for one the parser would refuse (a control character, an escape
// that is not one, a lone surrogate, bytes that are not UTF-8, no closing quote): the parser then
// reads it itself and says what is wrong, where. With TextAfterwards::Released, the whole pages
// of the raw text of a string read here read as zeros afterwards.
std::optional<LongString> read_long_string(std::string_view text, std::size_t from, TextAfterwards afterwards);

} // namespace ostrel::json
