#include "util/json/json_long_string.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "util/utf8.hpp"

namespace ostrel::json {

namespace {

// How much decoded text is written between two hand-backs of the raw text's pages.
constexpr std::size_t kReleaseStep = 1024 * 1024;

// The offset of the quote that closes the string whose raw text begins at `from`: the first quote
// after an even number of backslashes. npos when the text ends first.
std::size_t closing_quote_of(std::string_view text, std::size_t from)
{
    std::size_t at = from;
    while (at < text.size()) {
        const void* quote = std::memchr(text.data() + at, '"', text.size() - at);
        if (!quote)
            return std::string_view::npos;
        const auto quote_at = static_cast<std::size_t>(static_cast<const char*>(quote) - text.data());
        std::size_t backslashes = 0;
        while (quote_at - backslashes > from && text[quote_at - backslashes - 1] == '\\')
            ++backslashes;
        if (backslashes % 2 == 0)
            return quote_at;
        at = quote_at + 1;
    }
    return std::string_view::npos;
}

// The code unit of the four hexadecimal digits at `at`.
std::optional<char32_t> hex_unit(std::string_view raw, std::size_t at)
{
    if (at + 4 > raw.size())
        return std::nullopt;
    char32_t unit = 0;
    for (std::size_t digit_idx = 0; digit_idx < 4; ++digit_idx) {
        const char digit = raw[at + digit_idx];
        unit <<= 4;
        if (digit >= '0' && digit <= '9')
            unit |= static_cast<char32_t>(digit - '0');
        else if (digit >= 'a' && digit <= 'f')
            unit |= static_cast<char32_t>(digit - 'a' + 10);
        else if (digit >= 'A' && digit <= 'F')
            unit |= static_cast<char32_t>(digit - 'A' + 10);
        else
            return std::nullopt;
    }
    return unit;
}

struct Escape {
    char32_t code_point = 0;
    std::size_t end = 0; // the offset past it
};

// The escape at `at`; nothing for one the parser refuses (an unknown letter, a surrogate not in
// a pair).
std::optional<Escape> read_escape(std::string_view raw, std::size_t at)
{
    if (at + 1 >= raw.size())
        return std::nullopt;
    switch (raw[at + 1]) {
    case '"': return Escape{'"', at + 2};
    case '\\': return Escape{'\\', at + 2};
    case '/': return Escape{'/', at + 2};
    case 'b': return Escape{'\b', at + 2};
    case 'f': return Escape{'\f', at + 2};
    case 'n': return Escape{'\n', at + 2};
    case 'r': return Escape{'\r', at + 2};
    case 't': return Escape{'\t', at + 2};
    case 'u': break;
    default: return std::nullopt;
    }
    auto unit = hex_unit(raw, at + 2);
    if (!unit || (*unit >= 0xDC00 && *unit <= 0xDFFF))
        return std::nullopt;
    if (*unit < 0xD800 || *unit > 0xDBFF)
        return Escape{*unit, at + 6};
    if (raw.substr(at + 6, 2) != "\\u")
        return std::nullopt;
    auto low = hex_unit(raw, at + 8);
    if (!low || *low < 0xDC00 || *low > 0xDFFF)
        return std::nullopt;
    return Escape{0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00), at + 12};
}

bool stands_for_itself(char byte)
{
    const auto unsigned_byte = static_cast<unsigned char>(byte);
    return unsigned_byte >= 0x20 && unsigned_byte < 0x80 && byte != '\\';
}

// Walks the raw text of a string (which holds no closing quote), giving `take` its decoded text
// piece after piece, each with the offset of the raw text read so far; false at the first thing
// the parser refuses.
template <class Take>
bool walk(std::string_view raw, Take&& take)
{
    std::size_t at = 0;
    while (at < raw.size()) {
        std::size_t run_end = at;
        while (run_end < raw.size() && stands_for_itself(raw[run_end]))
            ++run_end;
        if (run_end > at) {
            take(raw.substr(at, run_end - at), run_end);
            at = run_end;
            continue;
        }
        if (raw[at] == '\\') {
            const auto escape = read_escape(raw, at);
            if (!escape)
                return false;
            char written[4];
            take(std::string_view(written, static_cast<std::size_t>(utf8::write(escape->code_point, written) - written)), escape->end);
            at = escape->end;
            continue;
        }
        // A control character, or a character of more than one byte.
        const utf8::DecodedChar character = utf8::decode_at(raw, at);
        if (static_cast<unsigned char>(raw[at]) < 0x20 || !character.valid)
            return false;
        take(raw.substr(at, character.length), at + character.length);
        at += character.length;
    }
    return true;
}

// Hands the pages of `raw` that lie wholly in [from, to) back to the system, which gives zeros in
// their place; gives where the next hand-back begins.
const char* release_pages(const char* from, const char* to)
{
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto first = (reinterpret_cast<std::uintptr_t>(from) + page - 1) / page * page;
    const auto last = reinterpret_cast<std::uintptr_t>(to) / page * page;
    if (last <= first)
        return from;
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
    return reinterpret_cast<const char*>(last);
}

} // namespace

std::optional<LongString> read_long_string(std::string_view text, std::size_t from, TextAfterwards afterwards)
{
    if (from > text.size() || text.size() - from < kLongStringBytes)
        return std::nullopt;
    const std::size_t closing = closing_quote_of(text, from);
    if (closing == std::string_view::npos || closing - from < kLongStringBytes)
        return std::nullopt;
    const std::string_view raw = text.substr(from, closing - from);
    // Checked whole before its pages are handed back: a string the parser refuses is left to it,
    // as it was.
    if (!walk(raw, [](std::string_view, std::size_t) {}))
        return std::nullopt;
    LongString read{{}, closing};
    read.text.reserve(raw.size()); // a decoded string is never longer than its raw text
    const char* released_to = raw.data();
    walk(raw, [&](std::string_view piece, std::size_t raw_read) {
        read.text.append(piece);
        if (afterwards == TextAfterwards::Released && raw.data() + raw_read - released_to >= static_cast<std::ptrdiff_t>(kReleaseStep))
            released_to = release_pages(released_to, raw.data() + raw_read);
    });
    return read;
}

} // namespace ostrel::json
