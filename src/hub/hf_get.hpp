#pragma once

// The one guarded GET of the hub's API (search, model information): the address is held to
// https and the hub's host before anything is sent, the token goes along only when there is one,
// and every failure has the sentence the page shows.

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "hub/hub_site.hpp"
#include "net/http_client.hpp"
#include "util/result.hpp"

namespace ostrel::hub {

// A reply with a status from 200 to 299, its body unread. `asked` names the request for the
// user ("the model search for “qwen”"). Failures, as their texts:
//   "invalid HF URL: <url>"                         the address does not parse
//   "refusing to fetch a non-https-<host> URL: <url>" another scheme or host (no request sent)
//   the bad-token text of hf_token.hpp               (no request sent)
//   "requesting <url>"                              no reply (the cause goes to the log)
//   hub_refusal_text(asked, …)                      any other status, 3xx included: what the hub
//                                                   answered, in words (hub_refusal.hpp)
// `url` in the texts is the caller's text, not a normalised form.
Result<net::HttpStream> hf_get(const net::HttpClient& client, const HubSite& site, const std::string& url,
                               std::string_view asked, const std::optional<std::string>& token,
                               std::stop_token stop = {});

// The refusal of an address that is not https on the hub's host.
Result<void> check_hub_url(const HubSite& site, const std::string& url);

} // namespace ostrel::hub
