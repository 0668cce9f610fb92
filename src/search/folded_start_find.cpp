#include "search/folded_start_find.hpp"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "util/text_case.hpp"
#include "util/utf8.hpp"

namespace ostrel::search {

namespace {

constexpr char32_t kSigmaSmall = 0x03C3;
constexpr char32_t kSigmaFinal = 0x03C2;
constexpr char32_t kSigmaCapital = 0x03A3;
constexpr char32_t kDotAbove = 0x0307;
constexpr char32_t kReplacementChar = 0xFFFD;
// More forms than this of the first character and the text is left to the slower way.
constexpr std::size_t kMaxStarts = 4;

std::string encoded_utf8(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// True when text character `c` can stand, lower-cased, for query character `wanted`.
bool may_lower_to(char32_t c, char32_t wanted)
{
    if (c == kSigmaCapital)
        return wanted == kSigmaSmall || wanted == kSigmaFinal;
    return simple_lower_case(c) == wanted;
}

} // namespace

FoldedStartFinder::FoldedStartFinder(std::string_view lowered_query)
{
    for (std::size_t pos = 0; pos < lowered_query.size();) {
        const utf8::DecodedChar decoded = utf8::decode_at(lowered_query, pos);
        if (!decoded.valid || decoded.code_point == 'i' || decoded.code_point == kDotAbove ||
            decoded.code_point == kReplacementChar)
            return;
        m_query.push_back(decoded.code_point);
        pos += decoded.length;
    }
    if (m_query.empty() || m_query.front() < 0x80)
        return;
    std::vector<char32_t> forms = simple_upper_forms(m_query.front());
    forms.push_back(m_query.front());
    if (m_query.front() == kSigmaSmall || m_query.front() == kSigmaFinal)
        forms.push_back(kSigmaCapital);
    std::sort(forms.begin(), forms.end());
    forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
    // A form in ASCII (none is known) would make the byte tests below miss it.
    if (forms.size() > kMaxStarts || forms.front() < 0x80)
        return;
    for (char32_t form : forms)
        m_starts.push_back(encoded_utf8(form));
    m_sigma_capital = encoded_utf8(kSigmaCapital);
}

bool FoldedStartFinder::rest_matches(std::string_view text, std::size_t at, bool& certain) const
{
    for (std::size_t idx = 1; idx < m_query.size(); ++idx) {
        if (at >= text.size())
            return false;
        // Two-byte characters (Greek, Cyrillic, accented Latin) decoded here; the others by decode_at.
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead >= 0xC2 && lead <= 0xDF && at + 1 < text.size() &&
            (static_cast<unsigned char>(text[at + 1]) & 0xC0) == 0x80) {
            const char32_t code = (static_cast<char32_t>(lead & 0x1F) << 6) | (static_cast<unsigned char>(text[at + 1]) & 0x3F);
            if (!may_lower_to(code, m_query[idx]))
                return false;
            certain &= code != kSigmaCapital;
            at += 2;
            continue;
        }
        const utf8::DecodedChar decoded = utf8::decode_at(text, at);
        if (!decoded.valid || !may_lower_to(decoded.code_point, m_query[idx]))
            return false;
        certain &= decoded.code_point != kSigmaCapital;
        at += decoded.length;
    }
    return true;
}

std::optional<std::size_t> FoldedStartFinder::find(std::string_view text, std::size_t from, bool& certain) const
{
    // Every form is two bytes or more: a place is first tested on its first two bytes, against
    // those of the forms, and only then on a whole form and the rest of the query.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const auto starts_here = [&](std::size_t pos) -> bool {
        for (const std::string& start : m_starts) {
            if (text.size() - pos < start.size())
                continue;
            std::size_t same = 0;
            while (same < start.size() && bytes[pos + same] == static_cast<unsigned char>(start[same]))
                ++same;
            if (same != start.size())
                continue;
            certain = start != m_sigma_capital;
            if (rest_matches(text, pos + start.size(), certain))
                return true;
        }
        return false;
    };
    std::size_t pos = from;
#if defined(__SSE2__)
    // The distinct first bytes and second bytes of the forms.
    __m128i firsts[kMaxStarts];
    __m128i seconds[kMaxStarts];
    std::size_t first_count = 0;
    std::size_t second_count = 0;
    for (std::size_t idx = 0; idx < m_starts.size(); ++idx) {
        const std::string& start = m_starts[idx];
        bool seen_first = false;
        bool seen_second = false;
        for (std::size_t before = 0; before < idx; ++before) {
            seen_first |= m_starts[before][0] == start[0];
            seen_second |= m_starts[before][1] == start[1];
        }
        if (!seen_first)
            firsts[first_count++] = _mm_set1_epi8(start[0]);
        if (!seen_second)
            seconds[second_count++] = _mm_set1_epi8(start[1]);
    }
    const char* data = text.data();
    for (; pos + 17 <= text.size(); pos += 16) {
        // A form starts with a byte of 0xC2 or above: bytes of ASCII hold no place, and are
        // passed 64 at a time where they allow, else sixteen.
        if (pos + 64 <= text.size()) {
            const auto* block = reinterpret_cast<const __m128i*>(data + pos);
            const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(block), _mm_loadu_si128(block + 1)),
                                             _mm_or_si128(_mm_loadu_si128(block + 2), _mm_loadu_si128(block + 3)));
            if (_mm_movemask_epi8(any) == 0) {
                pos += 48; // and 16 more by the loop
                continue;
            }
        }
        const __m128i at_first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
        if (_mm_movemask_epi8(at_first) == 0)
            continue;
        const __m128i at_second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos + 1));
        __m128i first_hit = _mm_cmpeq_epi8(at_first, firsts[0]);
        for (std::size_t idx = 1; idx < first_count; ++idx)
            first_hit = _mm_or_si128(first_hit, _mm_cmpeq_epi8(at_first, firsts[idx]));
        __m128i second_hit = _mm_cmpeq_epi8(at_second, seconds[0]);
        for (std::size_t idx = 1; idx < second_count; ++idx)
            second_hit = _mm_or_si128(second_hit, _mm_cmpeq_epi8(at_second, seconds[idx]));
        for (unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(first_hit, second_hit))); bits != 0;
             bits &= bits - 1) {
            const std::size_t candidate = pos + static_cast<std::size_t>(__builtin_ctz(bits));
            if (starts_here(candidate))
                return candidate;
        }
    }
#endif
    for (; pos + 1 < text.size(); ++pos)
        if (starts_here(pos))
            return pos;
    return std::nullopt;
}

} // namespace ostrel::search
