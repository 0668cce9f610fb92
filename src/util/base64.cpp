#include "util/base64.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "util/str_cat.hpp"

namespace ostrel {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> make_decode_table()
{
    std::array<std::int8_t, 256> table{};
    for (auto& entry : table)
        entry = -1;
    for (std::size_t index = 0; index < kAlphabet.size(); ++index)
        table[static_cast<unsigned char>(kAlphabet[index])] = static_cast<std::int8_t>(index);
    return table;
}

constexpr auto kDecode = make_decode_table();

} // namespace

std::string encode_base64(std::string_view bytes)
{
    // Written in place into a string of its final size: pictures of megabytes are encoded here,
    // and a push per character cost more than the encoding itself.
    std::string out((bytes.size() + 2) / 3 * 4, '\0');
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    char* write = out.data();
    std::size_t pos = 0;
    for (; pos + 3 <= bytes.size(); pos += 3) {
        const std::uint32_t group = (in[pos] << 16) | (in[pos + 1] << 8) | in[pos + 2];
        write[0] = kAlphabet[(group >> 18) & 63];
        write[1] = kAlphabet[(group >> 12) & 63];
        write[2] = kAlphabet[(group >> 6) & 63];
        write[3] = kAlphabet[group & 63];
        write += 4;
    }
    const std::size_t rest = bytes.size() - pos;
    if (rest == 1) {
        const std::uint32_t group = in[pos] << 16;
        write[0] = kAlphabet[(group >> 18) & 63];
        write[1] = kAlphabet[(group >> 12) & 63];
        write[2] = '=';
        write[3] = '=';
    } else if (rest == 2) {
        const std::uint32_t group = (in[pos] << 16) | (in[pos + 1] << 8);
        write[0] = kAlphabet[(group >> 18) & 63];
        write[1] = kAlphabet[(group >> 12) & 63];
        write[2] = kAlphabet[(group >> 6) & 63];
        write[3] = '=';
    }
    return out;
}

namespace {

std::string describe_character(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7F)
        return str_cat("character '", std::string(1, c), "'");
    static constexpr char kHex[] = "0123456789ABCDEF";
    return str_cat("byte 0x", std::string{kHex[byte >> 4], kHex[byte & 15]});
}

} // namespace

Result<std::string> decode_base64_strict(std::string_view text)
{
    // The rules in the order a reader meets them: each character, then the length, then the
    // padding, then the bits the last character carries beyond the bytes. Most texts are valid:
    // the characters before the final "=" are first tested together, without a branch each, and
    // only a text with a fault is walked character by character to tell the first one.
    std::size_t first_pad = text.size();
    while (first_pad > 0 && text[first_pad - 1] == '=')
        --first_pad;
    std::int8_t any_invalid = 0;
    for (std::size_t pos = 0; pos < first_pad; ++pos)
        any_invalid |= kDecode[static_cast<unsigned char>(text[pos])];
    if (any_invalid < 0) {
        first_pad = text.size();
        for (std::size_t pos = 0; pos < text.size(); ++pos) {
            const char c = text[pos];
            if (c == '=') {
                first_pad = std::min(first_pad, pos);
                continue;
            }
            if (kDecode[static_cast<unsigned char>(c)] < 0)
                return fail("invalid ", describe_character(c), " at offset ", pos);
            if (first_pad < pos)
                return fail(describe_character(c), " at offset ", pos, " after the padding");
        }
    }
    if (text.size() % 4 != 0)
        return fail("length ", text.size(), " is not a multiple of 4");
    const std::size_t padding = text.size() - first_pad;
    if (padding > 2)
        return fail("too much padding at offset ", first_pad);

    // Every character is known to be of the alphabet here: the groups before the last are decoded
    // without a test, into a string of the final size.
    std::string out(text.size() / 4 * 3 - padding, '\0');
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    char* write = out.data();
    const std::size_t full_end = text.empty() ? 0 : text.size() - 4;
    for (std::size_t pos = 0; pos < full_end; pos += 4) {
        const std::uint32_t group = (static_cast<std::uint32_t>(kDecode[in[pos]]) << 18) |
                                    (static_cast<std::uint32_t>(kDecode[in[pos + 1]]) << 12) |
                                    (static_cast<std::uint32_t>(kDecode[in[pos + 2]]) << 6) |
                                    static_cast<std::uint32_t>(kDecode[in[pos + 3]]);
        write[0] = static_cast<char>((group >> 16) & 0xFF);
        write[1] = static_cast<char>((group >> 8) & 0xFF);
        write[2] = static_cast<char>(group & 0xFF);
        write += 3;
    }
    if (text.empty())
        return out;
    const std::size_t pos = full_end;
    const std::size_t data_chars = 4 - padding;
    std::uint32_t group = 0;
    for (std::size_t offset = 0; offset < 4; ++offset) {
        const std::int8_t value = offset < data_chars ? kDecode[in[pos + offset]] : 0;
        group = (group << 6) | static_cast<std::uint32_t>(value);
    }
    *write++ = static_cast<char>((group >> 16) & 0xFF);
    if (data_chars >= 3)
        *write++ = static_cast<char>((group >> 8) & 0xFF);
    if (data_chars == 4)
        *write = static_cast<char>(group & 0xFF);
    // The bits of the last data character that carry no byte must be zero.
    if ((data_chars == 2 && (group & 0xFFFF) != 0) || (data_chars == 3 && (group & 0xFF) != 0))
        return fail("unused bits of the character at offset ", pos + data_chars - 1, " are not zero");
    return out;
}

} // namespace ostrel
