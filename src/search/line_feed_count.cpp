#include "search/line_feed_count.hpp"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ostrel::search {

namespace {

// The LF bytes of `text` eight at a time: a byte of the word XOR LF is zero exactly where the text
// has an LF, and adding 0x7F to its low seven bits carries into the high bit unless all seven are
// zero, which no borrow from a neighbouring byte can disturb.
std::size_t count_line_feeds_by_words(std::string_view text)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7FULL;
    std::size_t count = 0;
    std::size_t pos = 0;
    for (; pos + 8 <= text.size(); pos += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + pos, 8);
        const std::uint64_t differs = word ^ (kOnes * '\n');
        const std::uint64_t nonzero = ((differs & kLows) + kLows) | differs;
        count += static_cast<std::size_t>(__builtin_popcountll(~nonzero & ~kLows));
    }
    for (; pos < text.size(); ++pos)
        count += text[pos] == '\n' ? 1 : 0;
    return count;
}

} // namespace

std::size_t count_line_feeds(std::string_view text)
{
#if defined(__SSE2__)
    // 16 bytes at a time: each compare gives 0xFF (-1) where a byte is LF, subtracted from byte
    // counters that are added up (by their sum of absolute differences from zero) before any of
    // them can pass 255.
    const __m128i line_feed = _mm_set1_epi8('\n');
    std::size_t count = 0;
    std::size_t pos = 0;
    while (pos + 16 <= text.size()) {
        __m128i counters = _mm_setzero_si128();
        for (int block = 0; block < 255 && pos + 16 <= text.size(); ++block, pos += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + pos));
            counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(bytes, line_feed));
        }
        const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
        count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
    }
    return count + count_line_feeds_by_words(text.substr(pos));
#else
    return count_line_feeds_by_words(text);
#endif
}

} // namespace ostrel::search
