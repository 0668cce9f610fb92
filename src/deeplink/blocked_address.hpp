#pragma once

// The addresses a deep-link download may never reach: loopback, private, link-local, shared,
// documentation, benchmarking, multicast and reserved ranges, and the IPv6 forms that carry such
// an IPv4 address (6to4, NAT64, IPv4-mapped, -compatible and -translated) or tunnel to an
// unknown one (Teredo). Checked on an address written in the URL and on every address a name
// resolves to, before any connection.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::deeplink {

struct IpAddress {
    bool is_v6 = false;
    std::array<std::uint8_t, 16> bytes{}; // an IPv4 address in the first 4

    // The standard text form ("10.0.0.1", "fe80::1"), an IPv6 address without brackets.
    std::string text() const;
    // Reads "10.0.0.1", "::1" or "[::1]"; none for anything else (a host name).
    static std::optional<IpAddress> parse(std::string_view text);
    static IpAddress v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);

    bool operator==(const IpAddress&) const = default;
};

bool is_blocked_import_address(const IpAddress& address);

} // namespace ostrel::deeplink
