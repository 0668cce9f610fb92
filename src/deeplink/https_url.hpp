#pragma once

// Web addresses of deep-link imports, read with libcurl's URL parser: any scheme is accepted so
// that a caller can refuse it by name; characters a URL may not hold (spaces, non-ASCII) are
// percent-encoded; the host is given in ASCII lower case (an international name in its punycode
// form), so that the name checked, resolved and pinned is the one the connection uses.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace ostrel::deeplink {

struct HttpsUrl {
    std::string text;   // the whole address, normalised
    std::string scheme; // lower case
    std::string host;   // empty when none; an IPv6 literal keeps its brackets
    std::optional<std::uint16_t> port; // the port written in the address, unless it is the scheme's default
    std::string path;                  // "/" at least
    std::optional<std::string> query;  // without "?"
    bool has_user_info = false;        // a user name or a password is written in it
};

// Fails with libcurl's sentence ("Bad scheme", "No host part in the URL", ...).
Result<HttpsUrl> parse_https_url(std::string_view text);

// `reference` (an absolute address or a relative one) resolved against `base`.
Result<HttpsUrl> resolve_url_reference(const HttpsUrl& base, std::string_view reference);

} // namespace ostrel::deeplink
