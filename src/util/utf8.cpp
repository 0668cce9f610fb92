/*
 * Checks, decodes, repairs and writes UTF-8 text. The rules for a well-formed character sit in
 * decode_at; validation and both lossy conversions pass ASCII bytes directly and advance over the
 * rest by the length it reports, so they agree on where an invalid sequence ends. The boundary
 * functions test single bytes without decoding, so in malformed text they only keep an offset off
 * continuation bytes. No state is kept between calls.
 */
#include "util/utf8.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace ostrel::utf8 {

namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

} // namespace

// Callers that loop must check for the end themselves, as length 0 there would never advance them.
DecodedChar decode_at(std::string_view text, std::size_t pos)
{
    if (pos >= text.size())
        return {};
    auto byte_at = [&](std::size_t offset) { return static_cast<unsigned char>(text[pos + offset]); };
    const unsigned char lead = byte_at(0);
    if (lead < 0x80)
        return {lead, 1, true};

    // The second byte's allowed range depends on the lead byte: this is what excludes overlong
    // forms (E0, F0), surrogates (ED) and values above U+10FFFF (F4).
    std::size_t needed = 0;
    unsigned char second_low = 0x80;
    unsigned char second_high = 0xBF;
    char32_t code_point = 0;
    // C0 and C1 are left out because they could only begin overlong forms. For C3 A9 the lead
    // leaves 3, and the loop below gives (3 << 6) | 0x29 = U+00E9.
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
        code_point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        code_point = lead & 0x0F;
        if (lead == 0xE0)
            second_low = 0xA0;
        if (lead == 0xED)
            second_high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        code_point = lead & 0x07;
        if (lead == 0xF0)
            second_low = 0x90;
        if (lead == 0xF4)
            second_high = 0x8F;
    } else {
        // A stray continuation byte, C0, C1 or F5 to FF cannot begin a character, so it is passed
        // alone.
        return {0, 1, false};
    }

    for (std::size_t offset = 1; offset <= needed; ++offset) {
        if (pos + offset >= text.size())
            return {0, offset, false};
        const unsigned char byte = byte_at(offset);
        const unsigned char low = offset == 1 ? second_low : 0x80;
        const unsigned char high = offset == 1 ? second_high : 0xBF;
        // The offending byte is not counted, since it may begin the next character: E2 82 41 gives
        // length 2, and 41 is then read as "A".
        if (byte < low || byte > high)
            return {0, offset, false};
        code_point = (code_point << 6) | (byte & 0x3F);
    }
    return {code_point, needed + 1, true};
}

bool is_valid(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Most text is mostly ASCII: eight such bytes are passed at once.
        if (pos + 8 <= text.size()) {
            std::uint64_t word;
            // Copied because the position need not be aligned for a 64-bit read. The mask tests
            // the top bit of each byte, so byte order does not matter.
            std::memcpy(&word, text.data() + pos, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                pos += 8;
                continue;
            }
        }
        const unsigned char byte = static_cast<unsigned char>(text[pos]);
        if (byte < 0x80) {
            ++pos;
            continue;
        }
        const DecodedChar decoded = decode_at(text, pos);
        if (!decoded.valid)
            return false;
        pos += decoded.length;
    }
    return true;
}

bool is_char_boundary(std::string_view text, std::size_t index)
{
    if (index == 0 || index == text.size())
        return true;
    if (index > text.size())
        return false;
    return !is_continuation(static_cast<unsigned char>(text[index]));
}

std::size_t floor_char_boundary(std::string_view text, std::size_t index)
{
    if (index >= text.size())
        return text.size();
    // Inside C3 A9, index 1 moves back to 0; index 0 is a boundary, so the search ends there at
    // the latest.
    while (index > 0 && !is_char_boundary(text, index))
        --index;
    return index;
}

std::size_t ceil_char_boundary(std::string_view text, std::size_t index)
{
    if (index >= text.size())
        return text.size();
    while (index < text.size() && !is_char_boundary(text, index))
        ++index;
    return index;
}

std::string to_valid_lossy(std::string_view bytes)
{
    std::string out;
    // Enough for valid input; a single invalid byte grows to three, so the string may still have
    // to grow.
    out.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const unsigned char byte = static_cast<unsigned char>(bytes[pos]);
        if (byte < 0x80) {
            out.push_back(static_cast<char>(byte));
            ++pos;
            continue;
        }
        const DecodedChar decoded = decode_at(bytes, pos);
        if (decoded.valid)
            out.append(bytes.substr(pos, decoded.length));
        else
            out.append(kReplacement);
        pos += decoded.length;
    }
    return out;
}

// The caller provides room for the bytes; no terminating zero is written.
char* write(char32_t code_point, char* out)
{
    const auto put = [&](char32_t byte) { *out++ = static_cast<char>(byte); };
    if (code_point < 0x80) {
        put(code_point);
    } else if (code_point < 0x800) {
        put(0xC0 | (code_point >> 6));
        put(0x80 | (code_point & 0x3F));
    } else if (code_point >= 0xD800 && code_point <= 0xDFFF) {
        // Surrogates must be caught before the next branch, whose range includes them and would
        // encode them as three bytes.
        out = std::copy(kReplacement.begin(), kReplacement.end(), out);
    } else if (code_point < 0x10000) {
        put(0xE0 | (code_point >> 12));
        put(0x80 | ((code_point >> 6) & 0x3F));
        put(0x80 | (code_point & 0x3F));
    } else if (code_point <= 0x10FFFF) {
        put(0xF0 | (code_point >> 18));
        put(0x80 | ((code_point >> 12) & 0x3F));
        put(0x80 | ((code_point >> 6) & 0x3F));
        put(0x80 | (code_point & 0x3F));
    } else {
        out = std::copy(kReplacement.begin(), kReplacement.end(), out);
    }
    return out;
}

void append(std::string& out, char32_t code_point)
{
    char bytes[4];
    out.append(bytes, static_cast<std::size_t>(write(code_point, bytes) - bytes));
}

// Existing content of `out` is kept.
void append_code_points(std::string_view text, std::u32string& out)
{
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            out.push_back(byte);
            ++at;
            continue;
        }
        const DecodedChar decoded = decode_at(text, at);
        out.push_back(decoded.valid ? decoded.code_point : U'\uFFFD');
        // At least 1 here, because `at` is inside the text, so the loop always advances.
        at += decoded.length;
    }
}

} // namespace ostrel::utf8
