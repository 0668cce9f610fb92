/*
 * Makes a UUID text by filling 16 bytes with random data, overwriting the bits that mark version
 * and variant, and writing the bytes as hexadecimal.
 */
#include "chat_tools/random_id.hpp"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <random>

#include <sys/random.h>

namespace ostrel::chat_tools {

namespace {

void fill_random(std::array<std::uint8_t, 16>& bytes)
{
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const auto got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        // A short read keeps its bytes and the loop asks for the rest; an interrupted call (EINTR)
        // is repeated.
        if (got > 0)
            filled += static_cast<std::size_t>(got);
        else if (got == 0 || errno != EINTR)
            break;
    }
    // A kernel without getrandom: the library's source, never fixed bytes, so ids stay distinct.
    if (filled < bytes.size()) {
        std::random_device device;
        for (std::size_t index = filled; index < bytes.size(); ++index)
            bytes[index] = static_cast<std::uint8_t>(device());
    }
}

} // namespace

std::string new_uuid_v4()
{
    std::array<std::uint8_t, 16> bytes{};
    fill_random(bytes);
    // The low four bits stay random: 0xAB becomes 0x4B.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        // Hyphens go before bytes 4, 6, 8 and 10, which yields the 8-4-4-4-12 grouping.
        if (index == 4 || index == 6 || index == 8 || index == 10)
            text += '-';
        text += kDigits[bytes[index] >> 4];
        text += kDigits[bytes[index] & 0x0F];
    }
    return text;
}

} // namespace ostrel::chat_tools
