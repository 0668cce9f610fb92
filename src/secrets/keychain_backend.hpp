#pragma once

// The system keychain as a secret backend: the Secret Service of the user's session, one item per
// key under the service name (platform/secret_service.hpp). The keychain is never enumerated, so
// it lists no keys. The size limits of other platforms' keychains are not imitated: the Secret
// Service keeps a sign-in session of any length.

#include <memory>
#include <string>

#include "platform/secret_service.hpp"
#include "secrets/secret_backend.hpp"

namespace ostrel {

// The service name every item of the application carries.
inline constexpr std::string_view kKeychainServiceName = "com.ostrel.app";

class KeychainBackend final : public SecretBackend {
public:
    explicit KeychainBackend(std::unique_ptr<platform::SecretServiceClient> client) : m_client(std::move(client)) {}

    // Errors: "Keychain error: " and the cause (also for a stored value that is not UTF-8 text).
    Result<std::optional<std::string>> get(std::string_view key) override;
    // Errors: "Failed to set keychain password: " and the cause.
    Result<void> set(std::string_view key, std::string_view value) override;
    // Errors: "Failed to delete from keychain: " and the cause; a key that is not stored is success.
    Result<void> remove(std::string_view key) override;
    // Always empty.
    Result<std::vector<std::string>> list_keys() override { return std::vector<std::string>(); }

    const std::string& service_name() const { return m_client->service_name(); }

private:
    std::unique_ptr<platform::SecretServiceClient> m_client;
};

// The keychain of the session for `service`, after a probe that writes nothing. Fails with
// "Failed to create keychain entry: " and the reason when no Secret Service answers.
Result<std::unique_ptr<KeychainBackend>> create_keychain_backend(std::string_view service);

} // namespace ostrel
