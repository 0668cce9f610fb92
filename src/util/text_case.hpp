#pragma once

// The one lower-casing layer. Its four forms differ on purpose, each for its own reason:
//
// - ASCII (ascii_lower, ascii_lowercase): the words whose case rules are ASCII's by definition:
//   URL schemes and hosts, HTTP header names, HTML tag and attribute names, media types, file
//   extensions, format and model identifiers. Only "A"-"Z" change; every other byte, any byte at
//   or above 0x80 included, stays as it is, so text in any encoding passes and no locale takes part.
// - unicode_lowercase: the full mapping of the root locale (a character may become several, a
//   capital sigma at the end of a word becomes the final sigma, U+0130 becomes "i" and a
//   combining dot), for the names the system compares or turns into file names without regard
//   to case. Bytes that are not UTF-8 become U+FFFD first, so the result is always UTF-8.
// - LoweredText and unicode_lowercase_keeping_bytes: the same mapping through ICU's case map,
//   which remembers, for every byte of the lowered copy, the character of the source text that
//   produced it. A search that ignores case (the model's tools) runs on the copy and reports its
//   ranges in the source through this map, so a range always covers whole source characters even
//   where lower-casing changed a character's byte length; a byte that is not UTF-8 is copied as
//   it stands, so that the copy keeps every byte of the source.
// - lower_case_valid_utf8: the same mapping once more at table speed, for the text search, which
//   lowers every line of a workspace: ICU's per-character work took most of a search through Greek
//   or Cyrillic notes. Each code point's simple mapping comes from a table built once (from ICU's
//   own data); the only two rules of the full mapping the table cannot hold are applied beside
//   it: U+0130 becomes "i" and U+0307, and U+03A3 becomes the final sigma U+03C2 after a cased
//   letter with no cased letter following (case-ignorable characters skipped on both sides,
//   within the whole text). Its test holds it to ICU's case map code point by code point.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

// --- ASCII ---

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// `text` with "A"-"Z" lowered; every other byte as it is.
inline std::string ascii_lowercase(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = ascii_lower(c);
    return out;
}

// --- Names ---

// The lower-case form of UTF-8 `text`. Bytes that are not UTF-8 become U+FFFD first.
std::string unicode_lowercase(std::string_view text);

// --- With the source's positions ---

struct ByteRange {
    std::size_t start = 0;
    std::size_t end = 0; // exclusive

    bool operator==(const ByteRange&) const = default;
};

class LoweredText {
public:
    // Lowers `source` (valid UTF-8; an invalid byte is copied as it stands).
    explicit LoweredText(std::string_view source);

    const std::string& text() const { return m_text; }

    // The range of the source from the first to the last character that produced the bytes of
    // `lowered` (a non-empty range of character boundaries of text()). An empty range maps to the
    // source position of its start.
    ByteRange source_range(ByteRange lowered) const;

private:
    std::string m_text;
    std::size_t m_source_size = 0;
    // Per byte of m_text: the start and the end of the source character behind it. Empty when
    // lowering changed nothing (each byte maps to itself).
    std::vector<std::uint32_t> m_source_start;
    std::vector<std::uint32_t> m_source_end;
};

// The lowered text of LoweredText alone (an invalid byte copied as it stands).
std::string unicode_lowercase_keeping_bytes(std::string_view text);

// --- At table speed ---

// The most bytes the lower case of `bytes` bytes of UTF-8 can take: a character grows by at most
// half its length (U+0130 from two bytes to three, U+023A from two to three).
inline std::size_t max_lowered_size(std::size_t bytes) { return bytes + bytes / 2 + 4; }

// Writes the lower case of well-formed UTF-8 `text` at `out`, which has room for
// max_lowered_size(text.size()) bytes; answers the length written.
std::size_t lower_case_valid_utf8(std::string_view text, char* out);

// The simple lower-case mapping of one code point (the table's; the two rules above left out).
char32_t simple_lower_case(char32_t c);

// Every code point other than `c` whose simple lower case is `c`, in code point order.
std::vector<char32_t> simple_upper_forms(char32_t c);

} // namespace ostrel
