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
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t pos = 0;
    for (; pos + 3 <= bytes.size(); pos += 3) {
        std::uint32_t group = (static_cast<unsigned char>(bytes[pos]) << 16) |
                              (static_cast<unsigned char>(bytes[pos + 1]) << 8) |
                              static_cast<unsigned char>(bytes[pos + 2]);
        out.push_back(kAlphabet[(group >> 18) & 63]);
        out.push_back(kAlphabet[(group >> 12) & 63]);
        out.push_back(kAlphabet[(group >> 6) & 63]);
        out.push_back(kAlphabet[group & 63]);
    }
    std::size_t rest = bytes.size() - pos;
    if (rest == 1) {
        std::uint32_t group = static_cast<unsigned char>(bytes[pos]) << 16;
        out.push_back(kAlphabet[(group >> 18) & 63]);
        out.push_back(kAlphabet[(group >> 12) & 63]);
        out.append("==");
    } else if (rest == 2) {
        std::uint32_t group = (static_cast<unsigned char>(bytes[pos]) << 16) |
                              (static_cast<unsigned char>(bytes[pos + 1]) << 8);
        out.push_back(kAlphabet[(group >> 18) & 63]);
        out.push_back(kAlphabet[(group >> 12) & 63]);
        out.push_back(kAlphabet[(group >> 6) & 63]);
        out.push_back('=');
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
    // padding, then the bits the last character carries beyond the bytes.
    std::size_t first_pad = text.size();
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
    if (text.size() % 4 != 0)
        return fail("length ", text.size(), " is not a multiple of 4");
    const std::size_t padding = text.size() - first_pad;
    if (padding > 2)
        return fail("too much padding at offset ", first_pad);

    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t pos = 0; pos < text.size(); pos += 4) {
        const bool last = pos + 4 == text.size();
        const std::size_t data_chars = last ? 4 - padding : 4;
        std::uint32_t group = 0;
        for (std::size_t offset = 0; offset < 4; ++offset) {
            const std::int8_t value = offset < data_chars ? kDecode[static_cast<unsigned char>(text[pos + offset])] : 0;
            group = (group << 6) | static_cast<std::uint32_t>(value);
        }
        out.push_back(static_cast<char>((group >> 16) & 0xFF));
        if (data_chars >= 3)
            out.push_back(static_cast<char>((group >> 8) & 0xFF));
        if (data_chars == 4)
            out.push_back(static_cast<char>(group & 0xFF));
        // The bits of the last data character that carry no byte must be zero.
        if ((data_chars == 2 && (group & 0xFFFF) != 0) || (data_chars == 3 && (group & 0xFF) != 0))
            return fail("unused bits of the character at offset ", pos + data_chars - 1, " are not zero");
    }
    return out;
}

} // namespace ostrel
