#include "search/hit_json_text.hpp"

#include <charconv>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <nlohmann/json.hpp>

#include "util/utf8.hpp"

namespace ostrel::search {

namespace {

// True for a byte that is copied as it is when it is ASCII: not a control character, not a quote,
// not a backslash.
constexpr bool plain_ascii(unsigned char byte) { return byte >= 0x20 && byte != '"' && byte != '\\' && byte < 0x80; }

#if defined(__SSE2__)
// The length of the run of plain bytes at the start of `text`, looked at 16 bytes at a time, up to
// the last whole 16: a line of a note is mostly plain, and one compare of 16 bytes does the work
// of sixteen byte tests.
std::size_t plain_run_16(std::string_view text, bool other_bytes_plain)
{
    const __m128i last_control = _mm_set1_epi8(0x1F);
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    std::size_t pos = 0;
    for (; pos + 16 <= text.size(); pos += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + pos));
        // A byte of at most 0x1F (unsigned) is its own minimum with 0x1F.
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(bytes, last_control), bytes);
        const __m128i special =
            _mm_or_si128(control, _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)));
        // The high bit of each byte: set for the bytes of 0x80 and above.
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(special)) |
                              (other_bytes_plain ? 0u : static_cast<unsigned>(_mm_movemask_epi8(bytes)));
        if (mask != 0)
            return pos + static_cast<std::size_t>(__builtin_ctz(mask));
    }
    return pos;
}
#endif

// The length of the run of plain bytes at the start of `text`: plain ASCII, and with
// `other_bytes_plain` the bytes of 0x80 and above too (in text known to be UTF-8). Sixteen bytes
// at a time where the processor has SSE2, then eight at a time.
std::size_t plain_run(std::string_view text, bool other_bytes_plain)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    const std::uint64_t high_mask = other_bytes_plain ? 0 : ~std::uint64_t{0};
    std::size_t pos = 0;
#if defined(__SSE2__)
    pos = plain_run_16(text, other_bytes_plain);
    if (pos + 16 <= text.size())
        return pos; // stopped at a byte that is not plain
#endif
    for (; pos + 8 <= text.size(); pos += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + pos, 8);
        // A byte below 0x20, equal to '"' (0x22) or '\' (0x5C), or (unless they are plain) with its
        // high bit set. None of the first three tests fires on a byte of 0x80 or above.
        const std::uint64_t below_space = (word - kOnes * 0x20) & ~word;
        const std::uint64_t quote = word ^ (kOnes * '"');
        const std::uint64_t backslash = word ^ (kOnes * '\\');
        const std::uint64_t special =
            below_space | ((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) | (word & high_mask);
        if (special & kHighs)
            break;
    }
    while (pos < text.size()) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        if (!(plain_ascii(byte) || (other_bytes_plain && byte >= 0x80)))
            break;
        ++pos;
    }
    return pos;
}

void append_escaped_control(std::string& out, unsigned char byte)
{
    static constexpr char kHex[] = "0123456789abcdef";
    const char escaped[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
    out.append(escaped, sizeof escaped);
}

} // namespace

namespace {

void append_json_string_of(std::string& out, std::string_view text, bool known_utf8)
{
    out += '"';
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t run = plain_run(text.substr(pos), known_utf8);
        out.append(text.data() + pos, run);
        pos += run;
        if (pos == text.size())
            break;
        const auto byte = static_cast<unsigned char>(text[pos]);
        if (byte >= 0x80) {
            const utf8::DecodedChar decoded = utf8::decode_at(text, pos);
            if (!decoded.valid) {
                // dump() refuses the text; its own words tell where.
                (void)nlohmann::ordered_json(std::string(text)).dump();
                return; // not reached: the text is not UTF-8
            }
            out.append(text.data() + pos, decoded.length);
            pos += decoded.length;
            continue;
        }
        switch (byte) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default: append_escaped_control(out, byte); break;
        }
        ++pos;
    }
    out += '"';
}

} // namespace

void append_json_string(std::string& out, std::string_view text)
{
    append_json_string_of(out, text, false);
}

namespace {

void append_hit_start(std::string& out, std::string_view path_json, std::string_view name_json,
                      std::uint64_t line_number)
{
    out += "{\"filePath\":";
    out += path_json;
    out += ",\"fileName\":";
    out += name_json;
    out += ",\"lineNumber\":";
    char number[24];
    const auto written = std::to_chars(number, number + sizeof number, line_number);
    out.append(number, written.ptr);
}

void append_hit_fields(std::string& out, std::string_view path_json, std::string_view name_json,
                       std::uint64_t line_number, std::string_view line, std::string_view before,
                       std::string_view after, float score)
{
    append_hit_start(out, path_json, name_json, line_number);
    out += ",\"lineContent\":";
    append_json_string(out, line);
    out += ",\"contextBefore\":";
    append_json_string(out, before);
    out += ",\"contextAfter\":";
    append_json_string(out, after);
    out += ",\"score\":";
    // Every hit of the plain search scores 1; any other score is written as dump() writes a number.
    if (score == 1.0f)
        out += "1.0";
    else
        out += nlohmann::ordered_json(score).dump();
    out += '}';
}

} // namespace

void append_hit_json(std::string& out, std::string_view path_json, std::string_view name_json,
                     const WorkspaceSearchHit& hit)
{
    append_hit_fields(out, path_json, name_json, hit.line_number, hit.line_content, hit.context_before,
                      hit.context_after, hit.score);
}

void append_hit_json(std::string& out, std::string_view path_json, std::string_view name_json, const LineHit& hit)
{
    append_hit_fields(out, path_json, name_json, hit.line_number, hit.line, hit.before, hit.after, 1.0f);
}

HitJsonSpans append_line_hit_json(std::string& out, std::string_view path_json, std::string_view name_json,
                                  const LineHit& hit, const HitJsonSpans* previous)
{
    HitJsonSpans spans;
    if (previous != nullptr) {
        // Room for both copies first: they are taken from `out` itself, which must not move.
        const std::size_t line_bytes = previous->after_end - previous->after_start;
        const std::size_t before_bytes = previous->line_end - previous->line_start;
        out.reserve(out.size() + path_json.size() + name_json.size() + line_bytes + before_bytes + 128);
    }
    append_hit_start(out, path_json, name_json, hit.line_number);
    out += ",\"lineContent\":";
    spans.line_start = out.size();
    if (previous != nullptr)
        out.append(out.data() + previous->after_start, previous->after_end - previous->after_start);
    else
        append_json_string_of(out, hit.line, true);
    spans.line_end = out.size();
    out += ",\"contextBefore\":";
    if (previous != nullptr)
        out.append(out.data() + previous->line_start, previous->line_end - previous->line_start);
    else
        append_json_string_of(out, hit.before, true);
    out += ",\"contextAfter\":";
    spans.after_start = out.size();
    append_json_string_of(out, hit.after, true);
    spans.after_end = out.size();
    out += ",\"score\":1.0}";
    return spans;
}

} // namespace ostrel::search
