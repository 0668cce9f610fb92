#pragma once

// The parts of an address as libcurl's URL parser reads them, for the client's checks and its
// connection pool (url_host and url_scheme, declared in http_client.hpp, are its public ones).

#include <optional>
#include <string>
#include <string_view>

#include "net/curl_library.hpp"

namespace ostrel::net {

// The part `what` of `text`; none when it does not parse, or libcurl cannot be opened.
std::optional<std::string> url_part(std::string_view text, CURLUPart what, unsigned int flags = 0);

// "host:port" of `url`, the scheme's port when none is written; empty when it does not parse.
std::string authority_of(std::string_view url);

// An IPv6 literal in brackets, as URLs and libcurl's resolve entries write it; anything else as it is.
std::string bracketed_host(std::string_view host);

} // namespace ostrel::net
