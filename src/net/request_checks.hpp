#pragma once

// What a request must be before anything of it is sent: an http or https address (https alone
// for a client that asks for it), on the pinned host of a client that has one, a method that is
// an HTTP token, and headers whose names are tokens and whose values hold no control character
// (is_valid_header_name and is_valid_header_value, declared in http_client.hpp).

#include <optional>
#include <string_view>

#include "net/http_client.hpp"

namespace ostrel::net {

// Whether two header names are the same name (ASCII, without regard to case).
bool same_header_name(std::string_view a, std::string_view b);

// Why the request may not be sent at all (its scheme, method or headers, or a host other than
// the pinned one); none when it may.
std::optional<HttpFailure> request_refusal(const HttpRequest& request, const HttpClientOptions& options);

} // namespace ostrel::net
