#pragma once

// The options a transfer runs with. The client's own are set once on the handle every request is
// duplicated from: the protocols, the time-outs and the stall rule, no redirects of libcurl's, the
// user agent, the trusted roots, the proxy choice, connection reuse and TLS verification. Each
// exchange then sets its hop's address, method, body and headers, the pinned addresses, its
// readers, and the request's own time-outs when it has them.

#include <memory>
#include <vector>

#include "net/curl_library.hpp"
#include "net/http_client.hpp"
#include "net/redirect_rule.hpp"
#include "util/result.hpp"

namespace ostrel::net {

struct Exchange;

// The client's options on its handle; fails on an option libcurl refuses, or a file of further
// roots that cannot be read.
Result<void> set_client_options(CURL* handle, const HttpClientOptions& options);

// The client's settings with this request's own limits, for the transfer and its texts.
HttpClientOptions request_options(HttpClientOptions options, const HttpRequest& request);

// The exchange's header list: the caller's (the sensitive ones only while the request stays on
// its first host), then blanks that remove what libcurl would add by itself. A header with an
// empty value is written "Name;", libcurl's form for sending it empty. False when libcurl could
// not extend the list.
bool list_headers(Exchange& exchange, const std::vector<HttpHeader>& headers, bool keep_sensitive);

// The transfer's options on the exchange's own handle. The request's time-outs are set only when
// it has its own; the rest comes from the client's handle the exchange was duplicated from.
Result<void> set_transfer_options(Exchange& exchange, const Hop& hop, const HttpRequest& request,
                                  const HttpClientOptions& options, const std::shared_ptr<curl_slist>& pinned_entry);

} // namespace ostrel::net
