#pragma once

// The system keychain of a freedesktop session: the Secret Service (gnome-keyring, KWallet and
// others) on the session bus, reached through libsecret. Each secret is one item of the default
// collection, found by the attributes `service` (the application's name) and `account` (the
// secret's key), labelled "<service>: <account>". Values travel over the bus in an encrypted
// session and may hold any bytes.
//
// A connection is made once, by `connect`, which proves that a Secret Service answers; the
// operations then talk to that service. Every call blocks until the service has answered and may
// run on any thread. A locked collection makes the service prompt the user (or refuse when it
// cannot show a prompt); either way the outcome is the call's.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace ostrel::platform {

class SecretServiceClient {
public:
    // Connects to the Secret Service of the user's session for the application `service` and
    // probes it. Fails, with the reason as its message, when there is no session bus (the
    // environment names none and the standard per-user bus socket is missing: no bus is ever
    // launched for this), when no Secret Service answers on it, or when the service refuses an
    // encrypted session.
    static Result<std::unique_ptr<SecretServiceClient>> connect(std::string service);

    ~SecretServiceClient();
    SecretServiceClient(const SecretServiceClient&) = delete;
    SecretServiceClient& operator=(const SecretServiceClient&) = delete;

    // The value stored for `account`, none when no item has it, or the service's error.
    Result<std::optional<std::string>> lookup(std::string_view account);
    // Stores `value` for `account` in the default collection, replacing an earlier value.
    Result<void> store(std::string_view account, std::string_view value);
    // Removes the items of `account`; success also when there was none.
    Result<void> clear(std::string_view account);

    const std::string& service_name() const { return m_service; }

private:
    struct Handle;
    SecretServiceClient(std::string service, std::unique_ptr<Handle> handle);

    std::string m_service;
    std::unique_ptr<Handle> m_handle;
};

} // namespace ostrel::platform
