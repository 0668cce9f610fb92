#include "search/line_match.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include <unicode/ucasemap.h>

#include "util/text_case.hpp"
#include "util/utf8.hpp"

namespace ostrel::search {

namespace {

struct CaseMapClose {
    void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

// One case map per thread: ICU's maps are not shared between threads.
UCaseMap* root_case_map()
{
    thread_local std::unique_ptr<UCaseMap, CaseMapClose> map = [] {
        UErrorCode status = U_ZERO_ERROR;
        return std::unique_ptr<UCaseMap, CaseMapClose>(ucasemap_open("", U_FOLD_CASE_DEFAULT, &status));
    }();
    return map.get();
}

// ICU's case map on a line that is not well-formed UTF-8 (its ill-formed bytes as ICU leaves them),
// at the start of `buffer` as below.
std::size_t icu_lowercase_at_start(std::string_view text, std::string& buffer)
{
    UCaseMap* map = root_case_map();
    if (buffer.size() < text.size() + 16)
        buffer.resize(text.size() + 16);
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = ucasemap_utf8ToLower(map, buffer.data(), static_cast<int32_t>(buffer.size()),
                                                    text.data(), static_cast<int32_t>(text.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            buffer.resize(static_cast<std::size_t>(length));
            continue;
        }
        if (U_SUCCESS(status))
            return static_cast<std::size_t>(length);
        break;
    }
    // ICU refused: the text stays as it is, as for a character without a lower case.
    std::memcpy(buffer.data(), text.data(), text.size());
    return text.size();
}

bool is_ascii(std::string_view text)
{
    // Eight bytes at a time: any high bit set means a byte of 0x80 or above.
    std::size_t pos = 0;
    for (; pos + 8 <= text.size(); pos += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + pos, 8);
        if (word & 0x8080808080808080ULL)
            return false;
    }
    for (; pos < text.size(); ++pos)
        if (static_cast<unsigned char>(text[pos]) >= 0x80)
            return false;
    return true;
}

// ASCII capitals lowered eight bytes at a time. On the low seven bits of each byte, adding 0x3F sets the high bit from "A" up and adding
// 0x25 from "[" up, with no carry into the next byte; the bytes in between whose own high bit is
// clear are the capital letters, which get 0x20 added.
void lowercase_ascii_into_impl(std::string_view text, char* out)
{
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    std::size_t pos = 0;
    for (; pos + 8 <= text.size(); pos += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + pos, 8);
        const std::uint64_t low = word & ~kHigh;
        const std::uint64_t from_a = low + 0x3F3F3F3F3F3F3F3FULL;
        const std::uint64_t past_z = low + 0x2525252525252525ULL;
        word |= ((from_a & ~past_z & ~word) & kHigh) >> 2;
        std::memcpy(out + pos, &word, 8);
    }
    for (; pos < text.size(); ++pos)
        out[pos] = ascii_lower(text[pos]);
}

// Lower-cases valid UTF-8 at the start of `buffer`, growing it when needed but never shrinking it,
// and answers the length written. A buffer kept from one text to the next is then neither cleared
// nor reallocated again. The mapping is ICU's (see util/text_case.hpp), at table speed: ICU's
// case map took most of a search through Greek or Cyrillic notes.
std::size_t lowercase_at_start(std::string_view valid, std::string& buffer)
{
    if (buffer.size() < max_lowered_size(valid.size()))
        buffer.resize(max_lowered_size(valid.size()));
    return lower_case_valid_utf8(valid, buffer.data());
}

void lowercase_into(std::string_view valid, std::string& out)
{
    out.resize(lowercase_at_start(valid, out));
}

} // namespace

void lowercase_text_into(std::string_view text, std::string& out)
{
    if (is_ascii(text)) {
        out.resize(text.size());
        lowercase_ascii_into_impl(text, out.data());
        return;
    }
    if (utf8::is_valid(text)) {
        lowercase_into(text, out);
        return;
    }
    lowercase_into(utf8::to_valid_lossy(text), out);
}

std::string lowercase_text(std::string_view text)
{
    std::string out;
    lowercase_text_into(text, out);
    return out;
}

std::string_view lowercase_text_view(std::string_view text, std::string& buffer)
{
    if (is_ascii(text)) {
        if (buffer.size() < text.size())
            buffer.resize(text.size());
        lowercase_ascii_into_impl(text, buffer.data());
        return std::string_view(buffer.data(), text.size());
    }
    if (utf8::is_valid(text))
        return std::string_view(buffer.data(), lowercase_at_start(text, buffer));
    const std::string valid = utf8::to_valid_lossy(text);
    return std::string_view(buffer.data(), lowercase_at_start(valid, buffer));
}

bool is_ascii_text(std::string_view text)
{
    return is_ascii(text);
}

TextTraits scan_text(std::string_view text)
{
    TextTraits traits;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    const auto continuation = [&](std::size_t at, unsigned char low, unsigned char high) {
        return at < size && bytes[at] >= low && bytes[at] <= high;
    };
    std::size_t pos = 0;
    while (pos < size) {
        // Most text is mostly ASCII: 64 such bytes are passed at once, eight words or'ed
        // together. A stretch of 64 with other bytes is then walked character by character, its
        // ASCII eight bytes at a time where they allow, without trying the 64 again at each one.
        if (pos + 64 <= size) {
            std::uint64_t words[8];
            std::memcpy(words, bytes + pos, 64);
            const std::uint64_t any = (words[0] | words[1] | words[2] | words[3]) | (words[4] | words[5] | words[6] | words[7]);
            if ((any & 0x8080808080808080ULL) == 0) {
                pos += 64;
                continue;
            }
        }
        const std::size_t stretch_end = std::min(size, pos + 64);
        while (pos < stretch_end) {
            const unsigned char lead = bytes[pos];
            if (lead < 0x80) {
                std::uint64_t word = 0x8080808080808080ULL;
                if (pos + 8 <= size)
                    std::memcpy(&word, bytes + pos, 8);
                pos += (word & 0x8080808080808080ULL) == 0 ? 8 : 1;
                continue;
            }
            traits.ascii = false;
            // The second byte's range excludes overlong forms (E0, F0), surrogates (ED) and values
            // above U+10FFFF (F4), as utf8::is_valid does.
            if (lead >= 0xC2 && lead <= 0xDF) {
                if (!continuation(pos + 1, 0x80, 0xBF))
                    return {false, false, false};
                traits.lowers_to_ascii |= lead == 0xC4 && bytes[pos + 1] == 0xB0; // U+0130
                pos += 2;
            } else if (lead >= 0xE0 && lead <= 0xEF) {
                if (!continuation(pos + 1, lead == 0xE0 ? 0xA0 : 0x80, lead == 0xED ? 0x9F : 0xBF) ||
                    !continuation(pos + 2, 0x80, 0xBF))
                    return {false, false, false};
                traits.lowers_to_ascii |= lead == 0xE2 && bytes[pos + 1] == 0x84 && bytes[pos + 2] == 0xAA; // U+212A
                pos += 3;
            } else if (lead >= 0xF0 && lead <= 0xF4) {
                if (!continuation(pos + 1, lead == 0xF0 ? 0x90 : 0x80, lead == 0xF4 ? 0x8F : 0xBF) ||
                    !continuation(pos + 2, 0x80, 0xBF) || !continuation(pos + 3, 0x80, 0xBF))
                    return {false, false, false};
                pos += 4;
            } else {
                return {false, false, false};
            }
        }
    }
    return traits;
}

namespace {

std::string_view longest_ascii_run(std::string_view text)
{
    std::string_view best;
    for (std::size_t pos = 0; pos < text.size();) {
        if (static_cast<unsigned char>(text[pos]) >= 0x80) {
            ++pos;
            continue;
        }
        std::size_t end = pos;
        while (end < text.size() && static_cast<unsigned char>(text[end]) < 0x80)
            ++end;
        if (end - pos > best.size())
            best = text.substr(pos, end - pos);
        pos = end;
    }
    return best;
}

} // namespace

LineMatcher::LineMatcher(std::string lowered_query)
    : m_query(std::move(lowered_query)), m_query_ascii(is_ascii(m_query)), m_folded_start(m_query)
{
    const std::string_view run = longest_ascii_run(m_query);
    if (!run.empty()) {
        m_run_start = static_cast<std::size_t>(run.data() - m_query.data());
        m_run_length = run.size();
    }
}

bool LineMatcher::matches(std::string_view line) const
{
    if (m_query.empty())
        return true;
    if (is_ascii(line)) {
        // An ASCII line lower-cases byte by byte, so it cannot hold a query of other bytes.
        if (!m_query_ascii || line.size() < m_query.size())
            return false;
        const char first = m_query.front();
        const char first_upper = first >= 'a' && first <= 'z' ? static_cast<char>(first - 'a' + 'A') : first;
        const std::size_t last_start = line.size() - m_query.size();
        for (std::size_t pos = 0; pos <= last_start; ++pos) {
            if (line[pos] != first && line[pos] != first_upper)
                continue;
            std::size_t matched = 1;
            while (matched < m_query.size() && ascii_lower(line[pos + matched]) == m_query[matched])
                ++matched;
            if (matched == m_query.size())
                return true;
        }
        return false;
    }
    thread_local std::string lowered;
    if (utf8::is_valid(line))
        lowercase_into(line, lowered);
    else
        lowered.resize(icu_lowercase_at_start(line, lowered));
    return std::string_view(lowered).find(m_query) != std::string_view::npos;
}

} // namespace ostrel::search
