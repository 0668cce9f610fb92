#pragma once

// Redirects, followed by the client's own loop and never by libcurl: only as many as the client's
// rule allows, only to https, only to the rule's one host when it names one. The hop after a
// followed redirect asks with GET and no body where browsers do (a 303, a 301 or 302 after a POST),
// and carries the sensitive headers only while the chain stays on the first host and port.

#include <optional>
#include <string>
#include <string_view>

#include "net/http_client.hpp"

namespace ostrel::net {

struct Exchange;

// One hop of a request as it goes out: its address, method and body (a redirect may change all
// three) and whether its sensitive headers still go with it.
struct Hop {
    std::string url;
    std::string method;
    std::string_view body;
    bool keep_sensitive = true;
};

// Where a redirect answer of the exchange points; none for an answer that is no redirect, or
// when the client follows none.
std::optional<std::string> redirect_location(const Exchange& exchange, const HttpClientOptions& options);

// Whether a redirect to `target` is followed: https only, and only to the client's one host
// when it names one. Any other target's answer is handed back as it is.
bool is_followed_redirect(const std::string& target, const HttpClientOptions& options);

// The hop that follows `hop`'s answer of `status`, a redirect to `target`, in a chain that began
// at `first_authority` ("host:port").
Hop redirected_hop(Hop hop, int status, std::string target, const std::string& first_authority);

} // namespace ostrel::net
