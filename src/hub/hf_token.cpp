#include "hub/hf_token.hpp"

#include "util/white_space.hpp"

namespace ostrel::hub {

std::optional<std::string> read_hf_token(const SecretStore& secrets)
{
    std::optional<std::string> candidate;
    if (SecretBackend* keychain = secrets.keychain())
        if (auto value = keychain->get(kHubTokenKey); value && *value)
            candidate = std::move(**value);
    if (!candidate)
        if (auto value = secrets.fallback().get(kHubTokenKey); value && *value)
            candidate = std::move(**value);
    if (!candidate || trim_white_space(*candidate).empty())
        return std::nullopt;
    return candidate;
}

Result<std::optional<net::HttpHeader>> bearer_header(const std::optional<std::string>& token)
{
    if (!token || token->empty())
        return std::nullopt;
    if (!net::is_valid_header_value(*token))
        return fail(kBadTokenText);
    return net::HttpHeader{"Authorization", "Bearer " + *token, true};
}

} // namespace ostrel::hub
