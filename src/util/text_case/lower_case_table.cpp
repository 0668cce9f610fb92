#include "util/text_case.hpp"

#include <cstdint>
#include <cstring>
#include <vector>

#include <unicode/uchar.h>

namespace ostrel {

namespace {

constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kCapitalSigma = 0x03A3;
constexpr char32_t kFinalSigma = 0x03C2;
constexpr char32_t kCapitalIWithDot = 0x0130;

// Code points in blocks of 256; only the blocks where some code point has another lower case hold
// a table (about forty of them), every other block maps each code point to itself.
class SimpleLowerTable {
public:
    SimpleLowerTable() : m_block_of((kLastCodePoint >> 8) + 1, 0)
    {
        for (char32_t block = 0; block <= (kLastCodePoint >> 8); ++block) {
            const char32_t first = block << 8;
            bool changes = false;
            for (char32_t c = first; c < first + 256 && !changes; ++c)
                changes = static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))) != c;
            if (!changes)
                continue;
            m_block_of[block] = static_cast<std::uint16_t>(m_lowers.size() / 256 + 1);
            for (char32_t c = first; c < first + 256; ++c)
                m_lowers.push_back(static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))));
        }
    }

    // The code points other than `c` that map to `c`: only the blocks that hold a table can have
    // any.
    std::vector<char32_t> mapping_to(char32_t c) const
    {
        std::vector<char32_t> found;
        for (std::size_t block = 0; block < m_block_of.size(); ++block) {
            if (m_block_of[block] == 0)
                continue;
            const std::size_t base = (static_cast<std::size_t>(m_block_of[block]) - 1) * 256;
            for (std::size_t low = 0; low < 256; ++low) {
                const auto code = static_cast<char32_t>((block << 8) | low);
                if (code != c && m_lowers[base + low] == c)
                    found.push_back(code);
            }
        }
        return found;
    }

    char32_t lower(char32_t c) const
    {
        const std::uint16_t block = m_block_of[c >> 8];
        return block == 0 ? c : m_lowers[(static_cast<std::size_t>(block) - 1) * 256 + (c & 0xFF)];
    }

private:
    std::vector<std::uint16_t> m_block_of; // 0: every code point of the block is its own lower case
    std::vector<char32_t> m_lowers;
};

const SimpleLowerTable& simple_lower_table()
{
    static const SimpleLowerTable table;
    return table;
}

// The code point that starts at `pos` of well-formed UTF-8, and its length.
char32_t decode(const unsigned char* bytes, std::size_t pos, std::size_t& length)
{
    const unsigned char lead = bytes[pos];
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    if (lead < 0xE0) {
        length = 2;
        return (static_cast<char32_t>(lead & 0x1F) << 6) | (bytes[pos + 1] & 0x3F);
    }
    if (lead < 0xF0) {
        length = 3;
        return (static_cast<char32_t>(lead & 0x0F) << 12) | (static_cast<char32_t>(bytes[pos + 1] & 0x3F) << 6) |
               (bytes[pos + 2] & 0x3F);
    }
    length = 4;
    return (static_cast<char32_t>(lead & 0x07) << 18) | (static_cast<char32_t>(bytes[pos + 1] & 0x3F) << 12) |
           (static_cast<char32_t>(bytes[pos + 2] & 0x3F) << 6) | (bytes[pos + 3] & 0x3F);
}

std::size_t encode(char32_t c, char* out)
{
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

// ICU's test around a capital sigma: the first code point in one direction that is not
// case-ignorable is cased. Case-ignorable wins over cased, as in ICU.
bool cased_letter_beside(std::string_view text, std::size_t sigma_start, std::size_t sigma_length, bool forward)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t pos = forward ? sigma_start + sigma_length : sigma_start;
    while (forward ? pos < text.size() : pos > 0) {
        std::size_t length = 0;
        char32_t c = 0;
        if (forward) {
            c = decode(bytes, pos, length);
            pos += length;
        } else {
            do
                --pos;
            while (pos > 0 && (bytes[pos] & 0xC0) == 0x80);
            c = decode(bytes, pos, length);
        }
        const auto code = static_cast<UChar32>(c);
        if (u_hasBinaryProperty(code, UCHAR_CASE_IGNORABLE))
            continue;
        return u_hasBinaryProperty(code, UCHAR_CASED);
    }
    return false;
}

// ASCII capitals lowered in one 8-byte word of ASCII. On the low seven bits of each byte, adding
// 0x3F sets the high bit from "A" up and adding 0x25 from "[" up, with no carry into the next byte;
// the bytes in between whose own high bit is clear are the capital letters, which get 0x20 added.
std::uint64_t lower_ascii_word(std::uint64_t word)
{
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    const std::uint64_t low = word & ~kHigh;
    const std::uint64_t from_a = low + 0x3F3F3F3F3F3F3F3FULL;
    const std::uint64_t past_z = low + 0x2525252525252525ULL;
    return word | (((from_a & ~past_z & ~word) & kHigh) >> 2);
}

} // namespace

std::size_t lower_case_valid_utf8(std::string_view text, char* out)
{
    const SimpleLowerTable& table = simple_lower_table();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t pos = 0;
    std::size_t written = 0;
    while (pos < size) {
        if (pos + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, bytes + pos, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                word = lower_ascii_word(word);
                std::memcpy(out + written, &word, 8);
                pos += 8;
                written += 8;
                continue;
            }
        }
        std::size_t length = 0;
        const char32_t c = decode(bytes, pos, length);
        if (c < 0x80) {
            out[written++] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        } else if (c == kCapitalIWithDot) {
            std::memcpy(out + written, "i\xCC\x87", 3);
            written += 3;
        } else if (c == kCapitalSigma && cased_letter_beside(text, pos, length, false) &&
                   !cased_letter_beside(text, pos, length, true)) {
            written += encode(kFinalSigma, out + written);
        } else {
            const char32_t lowered = table.lower(c);
            if (lowered == c) {
                std::memcpy(out + written, bytes + pos, length);
                written += length;
            } else {
                written += encode(lowered, out + written);
            }
        }
        pos += length;
    }
    return written;
}

char32_t simple_lower_case(char32_t c)
{
    return c > kLastCodePoint ? c : simple_lower_table().lower(c);
}

std::vector<char32_t> simple_upper_forms(char32_t c)
{
    return simple_lower_table().mapping_to(c);
}

} // namespace ostrel
