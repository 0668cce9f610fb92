#include "search/caseless_find.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ostrel::search {

namespace {

// One byte of the needle as a test on a text byte: (byte | fold) == value, where fold is 0x20 for
// a letter (so that its capital matches too) and 0 for anything else.
struct ByteTest {
    unsigned char value;
    unsigned char fold;

    explicit ByteTest(char needle_byte)
        : value(static_cast<unsigned char>(needle_byte)),
          fold(needle_byte >= 'a' && needle_byte <= 'z' ? 0x20 : 0x00)
    {
    }
    bool matches(char byte) const { return (static_cast<unsigned char>(byte) | fold) == value; }
};

bool matches_at(const char* text, std::string_view needle)
{
    for (std::size_t pos = 0; pos < needle.size(); ++pos)
        if (!ByteTest(needle[pos]).matches(text[pos]))
            return false;
    return true;
}

} // namespace

std::optional<std::size_t> CaselessFinder::find(std::size_t from)
{
    const std::size_t size = m_text.size();
    const std::size_t last = m_needle.size() - 1;
    if (from > size || size - from < m_needle.size()) {
        for (std::size_t pos = from; pos < size; ++pos)
            m_saw_other_bytes |= static_cast<unsigned char>(m_text[pos]) >= 0x80;
        return std::nullopt;
    }
    const char* data = m_text.data();
    // Each place is tested first on the needle's first and last byte, which rules out nearly all
    // of them, and only then on the whole needle. The bytes passed are or'ed together on the way:
    // the high bit tells whether the text has other bytes than ASCII.
    const ByteTest first(m_needle.front());
    const ByteTest final(m_needle.back());
    std::size_t pos = from;
    unsigned char high = 0;
#if defined(__SSE2__)
    const __m128i first_fold = _mm_set1_epi8(static_cast<char>(first.fold));
    const __m128i first_value = _mm_set1_epi8(static_cast<char>(first.value));
    const __m128i final_fold = _mm_set1_epi8(static_cast<char>(final.fold));
    const __m128i final_value = _mm_set1_epi8(static_cast<char>(final.value));
    __m128i seen = _mm_setzero_si128();
    for (; pos + last + 16 <= size; pos += 16) {
        const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
        const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos + last));
        seen = _mm_or_si128(seen, _mm_or_si128(starts, ends));
        const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(starts, first_fold), first_value),
                                           _mm_cmpeq_epi8(_mm_or_si128(ends, final_fold), final_value));
        for (unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(both)); bits != 0; bits &= bits - 1) {
            const std::size_t start = pos + static_cast<std::size_t>(__builtin_ctz(bits));
            if (matches_at(data + start, m_needle))
                return start;
        }
    }
    high = _mm_movemask_epi8(seen) != 0 ? 0x80 : 0;
#endif
    for (; pos + last < size; ++pos) {
        high |= static_cast<unsigned char>(data[pos]) | static_cast<unsigned char>(data[pos + last]);
        if (first.matches(data[pos]) && final.matches(data[pos + last]) && matches_at(data + pos, m_needle))
            return pos;
    }
    // The first bytes of the places and their last bytes cover the whole text only when it is
    // at least two needles long; a shorter one is looked at byte by byte.
    if (size - from < 2 * last)
        for (std::size_t at = from; at < size; ++at)
            high |= static_cast<unsigned char>(data[at]);
    m_saw_other_bytes |= (high & 0x80) != 0;
    return std::nullopt;
}

} // namespace ostrel::search
