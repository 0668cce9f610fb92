/*
 * Converts raw bytes to padded Base64 text and back, with both directions driven by one alphabet
 * string. The encoder indexes that string directly, while the decoder uses a reverse table
 * computed from it at compile time, so the two cannot disagree. Decoding refuses a text that the
 * encoder would not have produced, which leaves one accepted spelling per byte sequence.
 */
#include "secrets/base64_text.hpp"

#include <array>
#include <cstdint>

namespace ostrel {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Covers all 256 byte values, so a lookup through unsigned char needs no range check; -1 marks
// bytes outside the alphabet, "=" among them.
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
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t pos = 0;
    for (; pos + 3 <= bytes.size(); pos += 3) {
        // The casts keep a byte of 0x80 or more from sign-extending over its neighbours. "Man"
        // becomes 0x4D616E, read as 19, 22, 5, 46: "TWFu".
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

std::optional<std::string> decode_base64_strict(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    // "TQ==" counts 2 here. Further "=" signs are not counted, so "====" fails at the table lookup
    // below.
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=')
        padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t pos = 0; pos < text.size(); pos += 4) {
        bool last = pos + 4 == text.size();
        std::size_t data_chars = last ? 4 - padding : 4;
        std::uint32_t group = 0;
        for (std::size_t offset = 0; offset < 4; ++offset) {
            std::int8_t value = 0;
            if (offset < data_chars) {
                value = kDecode[static_cast<unsigned char>(text[pos + offset])];
                if (value < 0)
                    return std::nullopt; // "=" within the data, or a character outside the alphabet
            }
            group = (group << 6) | static_cast<std::uint32_t>(value);
        }
        out.push_back(static_cast<char>((group >> 16) & 0xFF));
        if (data_chars >= 3)
            out.push_back(static_cast<char>((group >> 8) & 0xFF));
        if (data_chars == 4)
            out.push_back(static_cast<char>(group & 0xFF));
        // The bits of the last data character that carry no byte must be zero.
        if (data_chars == 2 && (group & 0xFFFF) != 0)
            return std::nullopt;
        // "TWE=" gives 0x4D6100 and passes; "TWF=" gives 0x4D6140 and is refused, since both would
        // otherwise decode to "Ma".
        if (data_chars == 3 && (group & 0xFF) != 0)
            return std::nullopt;
    }
    return out;
}

} // namespace ostrel
