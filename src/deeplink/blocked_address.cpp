/*
 * Parses IP addresses and decides whether one lies in a blocked range. IPv4 addresses are compared
 * as 32-bit numbers with a table of prefixes. IPv6 addresses are split into eight 16-bit groups
 * and tested against fixed ranges; forms that carry an IPv4 address have it extracted and put
 * through the same IPv4 table, so an inner address is judged like a plain one. An address that
 * matches no range is not blocked.
 */
#include "deeplink/blocked_address.hpp"

#include <arpa/inet.h>

namespace ostrel::deeplink {

namespace {

// A network of `prefix` leading bits. The bits of `base` after the prefix must be zero, or the
// masked comparison could never match.
struct V4Range {
    std::uint32_t base;
    int prefix;
};

constexpr std::uint32_t v4_value(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    return (std::uint32_t{a} << 24) | (std::uint32_t{b} << 16) | (std::uint32_t{c} << 8) | std::uint32_t{d};
}

constexpr V4Range kBlockedV4[] = {
    {v4_value(0, 0, 0, 0), 8},       // this network, 0.0.0.0 included
    {v4_value(10, 0, 0, 0), 8},      // private
    {v4_value(100, 64, 0, 0), 10},   // shared address space
    {v4_value(127, 0, 0, 0), 8},     // loopback
    {v4_value(169, 254, 0, 0), 16},  // link-local
    {v4_value(172, 16, 0, 0), 12},   // private
    {v4_value(192, 0, 0, 0), 24},    // protocol assignments
    {v4_value(192, 0, 2, 0), 24},    // documentation
    {v4_value(192, 168, 0, 0), 16},  // private
    {v4_value(198, 18, 0, 0), 15},   // benchmarking
    {v4_value(198, 51, 100, 0), 24}, // documentation
    {v4_value(203, 0, 113, 0), 24},  // documentation
    {v4_value(224, 0, 0, 0), 4},     // multicast
    {v4_value(240, 0, 0, 0), 4},     // reserved, 255.255.255.255 included
};

bool is_blocked_v4(std::uint32_t address)
{
    for (const auto& range : kBlockedV4) {
        const std::uint32_t mask = ~std::uint32_t{0} << (32 - range.prefix);
        if ((address & mask) == range.base)
            return true;
    }
    return false;
}

bool is_blocked_v6(const std::array<std::uint8_t, 16>& b)
{
    std::array<std::uint16_t, 8> g{};
    // Address bytes are in network order, so bytes 0x20 and 0x01 form the group 0x2001.
    for (std::size_t i = 0; i < 8; ++i)
        g[i] = static_cast<std::uint16_t>((b[2 * i] << 8) | b[2 * i + 1]);
    auto embedded_v4 = [&](std::size_t high, std::size_t low) {
        return (std::uint32_t{g[high]} << 16) | std::uint32_t{g[low]};
    };
    const bool first_five_zero = g[0] == 0 && g[1] == 0 && g[2] == 0 && g[3] == 0 && g[4] == 0;

    if (first_five_zero && g[5] == 0 && g[6] == 0 && (g[7] == 0 || g[7] == 1))
        return true;                          // :: and ::1
    // Ten fixed bits take in first groups from fe80 to febf, not fe80 alone.
    if ((g[0] & 0xFFC0) == 0xFE80)
        return true;                          // fe80::/10, link-local
    if ((g[0] & 0xFF00) == 0xFF00)
        return true;                          // ff00::/8, multicast
    if ((g[0] & 0xFE00) == 0xFC00)
        return true;                          // fc00::/7, unique local
    if (g[0] == 0x2001 && g[1] == 0x0DB8)
        return true;                          // 2001:db8::/32, documentation
    if (g[0] == 0x2001 && g[1] == 0x0000)
        return true;                          // 2001::/32, Teredo: the far end is an unknown IPv4 address
    if (g[0] == 0x0064 && g[1] == 0xFF9B && g[2] == 0x0001)
        return true;                          // 64:ff9b:1::/48, local-use NAT64
    if (g[0] == 0x0100 && g[1] == 0 && g[2] == 0 && g[3] == 0)
        return true;                          // 100::/64, discard-only
    if (g[0] == 0x2002)
        return is_blocked_v4(embedded_v4(1, 2)); // 6to4
    if (g[0] == 0x0064 && g[1] == 0xFF9B && g[2] == 0 && g[3] == 0 && g[4] == 0 && g[5] == 0)
        return is_blocked_v4(embedded_v4(6, 7)); // 64:ff9b::/96, NAT64
    if (first_five_zero && (g[5] == 0xFFFF || g[5] == 0))
        return is_blocked_v4(embedded_v4(6, 7)); // IPv4-mapped, IPv4-compatible
    if (g[0] == 0 && g[1] == 0 && g[2] == 0 && g[3] == 0 && g[4] == 0xFFFF && g[5] == 0)
        return is_blocked_v4(embedded_v4(6, 7)); // ::ffff:0:0:0/96, IPv4-translated
    return false;
}

} // namespace

IpAddress IpAddress::v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    IpAddress address;
    address.bytes[0] = a;
    address.bytes[1] = b;
    address.bytes[2] = c;
    address.bytes[3] = d;
    return address;
}

std::string IpAddress::text() const
{
    char buffer[INET6_ADDRSTRLEN] = {};
    // The buffer fits the longest IPv6 text with its terminator. It starts zeroed, so a failed
    // conversion gives empty text.
    inet_ntop(is_v6 ? AF_INET6 : AF_INET, bytes.data(), buffer, sizeof buffer);
    return buffer;
}

std::optional<IpAddress> IpAddress::parse(std::string_view text)
{
    // Takes the brackets off an IPv6 host as written in a URL: "[::1]" becomes "::1".
    if (text.size() > 2 && text.front() == '[' && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    // `inet_pton` needs a terminated string, which a view does not promise.
    const std::string owned(text);
    IpAddress address;
    if (inet_pton(AF_INET, owned.c_str(), address.bytes.data()) == 1)
        return address;
    // Set only once the IPv4 reading has failed; the flag tells the other functions how many of
    // the bytes count.
    address.is_v6 = true;
    if (inet_pton(AF_INET6, owned.c_str(), address.bytes.data()) == 1)
        return address;
    return std::nullopt;
}

bool is_blocked_import_address(const IpAddress& address)
{
    if (!address.is_v6)
        return is_blocked_v4(v4_value(address.bytes[0], address.bytes[1], address.bytes[2], address.bytes[3]));
    return is_blocked_v6(address.bytes);
}

} // namespace ostrel::deeplink
