#pragma once

// The parts of a deep link's URL, read by our own parser of the URL Standard's rules for a scheme
// that is not special (not http, https, file, ...), which is all an `ostrel:` link needs:
// - the scheme is lower-cased; the host after "//" is an opaque host, kept as written (only
//   characters outside printable ASCII are percent-encoded);
// - the path, the query and the fragment are percent-encoded with the standard's sets;
// - leading and trailing C0 controls and spaces are dropped, tabs and line breaks removed.
// Refusals carry the parser's sentence: "relative URL without a base", "invalid port number",
// "invalid domain character".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace ostrel::deeplink {

struct LinkUrl {
    std::string scheme;              // lower case
    std::optional<std::string> host; // none without "//"; may be empty ("ostrel:///x")
    std::optional<std::uint16_t> port;
    std::string path;                // "" or beginning with "/" under a host; opaque otherwise
    std::optional<std::string> query;    // without "?"
    std::optional<std::string> fragment; // without "#"
};

Result<LinkUrl> parse_link_url(std::string_view text);

} // namespace ostrel::deeplink
