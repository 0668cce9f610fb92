#pragma once

// The user's access token for the model hub (the secret `hf_token`), read once per hub command
// before any request, and the header it becomes.

#include <optional>
#include <string>

#include "net/http_client.hpp"
#include "secrets/secret_store.hpp"
#include "util/result.hpp"

namespace ostrel::hub {

inline constexpr std::string_view kHubTokenKey = "hf_token";

// The keychain's value when the store has a keychain and it yields one; otherwise the fallback
// file's. Errors of either are dropped. A value that is empty or white space only (Unicode white
// space) means no token, even when the other backend holds one; otherwise the value as stored.
std::optional<std::string> read_hf_token(const SecretStore& secrets);

// "Authorization: Bearer <token>" marked sensitive, none for an absent or empty token. A token
// with a control character (CR or LF would add header lines) is refused, and nothing is sent.
Result<std::optional<net::HttpHeader>> bearer_header(const std::optional<std::string>& token);

inline constexpr std::string_view kBadTokenText =
    "the Hugging Face access token holds a line break or another control character \u2014 enter it again in Settings";

} // namespace ostrel::hub
