/*
 * Forwards each secret operation to the Secret Service client and puts a prefix naming the failed
 * operation before the client's message. The factory connects the client first and then hands over
 * ownership, so a failed connection yields an error and no backend.
 */
#include "secrets/keychain_backend.hpp"

#include "util/utf8.hpp"

namespace ostrel {

Result<std::optional<std::string>> KeychainBackend::get(std::string_view key)
{
    auto value = m_client->lookup(key);
    if (!value)
        return fail("Keychain error: ", value.error().message());
    // A missing key leaves the inner optional empty, which skips this check and is returned as a
    // success without a value.
    if (*value && !utf8::is_valid(**value))
        return fail("Keychain error: the stored value is not UTF-8 text");
    return std::move(*value);
}

Result<void> KeychainBackend::set(std::string_view key, std::string_view value)
{
    if (auto stored = m_client->store(key, value); !stored)
        return fail("Failed to set keychain password: ", stored.error().message());
    return ok();
}

Result<void> KeychainBackend::remove(std::string_view key)
{
    if (auto cleared = m_client->clear(key); !cleared)
        return fail("Failed to delete from keychain: ", cleared.error().message());
    return ok();
}

Result<std::unique_ptr<KeychainBackend>> create_keychain_backend(std::string_view service)
{
    auto client = platform::SecretServiceClient::connect(std::string(service));
    if (!client)
        return fail("Failed to create keychain entry: ", client.error().message());
    return std::make_unique<KeychainBackend>(std::move(*client));
}

} // namespace ostrel
