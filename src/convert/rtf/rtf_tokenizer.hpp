#pragma once

// Our RTF tokenizer: it cuts the file's bytes into tokens one at a time, on demand, so a reader
// walks the document without a token list in memory. Tokens point into the text they were cut
// from, which must outlive them. Line ends between tokens are dropped (RTF gives them no meaning)
// and the binary data of `\binN` is stepped over, so its bytes never look like text or words.

#include <cstdint>
#include <optional>
#include <string_view>

#include "util/result.hpp"

namespace ostrel::convert::rtf {

enum class RtfTokenKind {
    GroupOpen,       // "{"
    GroupClose,      // "}"
    Text,            // raw bytes of text, not decoded; an escaped "\\", "\{" or "\}" is a run of its own
    ControlWord,     // `name` holds the letters (without the backslash), `parameter` the number
    ControlSymbol,   // `name` holds the one character after the backslash ("~", "-", "_", ...)
    HexByte,         // "\'hh": `byte` holds the value
    IgnorableMarker, // "\*"
};

struct RtfToken {
    RtfTokenKind kind = RtfTokenKind::Text;
    std::string_view text;                 // Text: the bytes; ControlWord, ControlSymbol: the name
    std::optional<std::int32_t> parameter; // ControlWord: the signed number after the word
    unsigned char byte = 0;                // HexByte
};

class RtfTokenizer {
public:
    // Refuses a text that does not begin with "{\rtf" (after white space and a UTF-8 byte-order
    // mark): "The file is not an RTF document: it does not begin with {\rtf".
    static Result<RtfTokenizer> create(std::string_view rtf);

    // The next token, or nothing at the end of the text. A backslash at the very end, and a "\'"
    // without two hexadecimal digits, give no token; a parameter beyond the 32-bit range is cut
    // to its nearest end. A backslash before a line end is the word "par", as RTF defines it.
    std::optional<RtfToken> next();

private:
    explicit RtfTokenizer(std::string_view rtf, std::size_t start) : m_rtf(rtf), m_pos(start) {}

    std::optional<RtfToken> read_control();

    std::string_view m_rtf;
    std::size_t m_pos = 0;
};

} // namespace ostrel::convert::rtf
