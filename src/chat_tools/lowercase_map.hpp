#pragma once

// Full Unicode lower-casing (ICU, root locale: a capital sigma at the end of a word becomes the
// final sigma, U+0130 becomes "i" and a combining dot) that remembers, for every byte of the
// lowered copy, the character of the source text that produced it. A search that ignores case
// runs on the copy and reports its ranges in the source through this map, so a range always
// covers whole source characters even where lower-casing changed a character's byte length.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::chat_tools {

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

// The lowered text alone.
std::string unicode_lowercase(std::string_view text);

} // namespace ostrel::chat_tools
