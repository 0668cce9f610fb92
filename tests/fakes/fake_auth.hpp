#pragma once

// A loopback stand-in for the hosted authentication backend that the page signs in against: the
// one-time-code subset its client calls (send a code, verify it, refresh a session, read the user,
// sign out) under "/auth/v1", with the publishable key checked on every call and the answers to the
// browser's preflight requests for both origins of the page (the bridge's http://127.0.0.1:<port>
// and the window's ostrel-app://app). Access tokens are HS256-signed three-part tokens with the
// claims the client decodes (`exp`, `sub`, `email`, `role`, `aud`); refresh tokens are opaque and
// rotate on every refresh.
//
// Tests read the code sent to an address and switch the backend's mode: rate limiting (every code
// request answers 429), unreachable (every call answers 503 without the cross-origin headers, so a
// browser sees a failed connection) and refusing refreshes (every refresh token is unknown).
//
// The same fake runs inside a GoogleTest process (construct a FakeAuth) and as the program
// `ostrel_fake_auth`, which prints its origin as its first line; there the control routes
// "/__fake/code?email=<address>" (GET, {"code"}) and "/__fake/mode" (POST {"mode": "normal" |
// "rate_limited" | "unreachable" | "refuse_refresh", "publishable_key", "access_ttl_s"}, any of
// them) do what the methods below do, and "/__fake/token" (POST {"access_token"}, {"valid"}) tells
// another fake whether it issued a token.

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace ostrel::fakes {

class FakeAuth {
public:
    enum class Mode { Normal, RateLimited, Unreachable, RefuseRefresh };

    // Listening once the constructor returns; throws std::runtime_error when it cannot listen. An
    // empty key refuses every call until set_publishable_key gives one.
    explicit FakeAuth(std::string publishable_key = {});
    ~FakeAuth();
    FakeAuth(const FakeAuth&) = delete;
    FakeAuth& operator=(const FakeAuth&) = delete;

    // "http://127.0.0.1:<port>", without a trailing slash.
    std::string origin() const;

    void set_mode(Mode mode);
    void set_publishable_key(std::string key);
    void set_access_lifetime(std::chrono::seconds lifetime);
    // The last code sent to `email` that was not used yet.
    std::optional<std::string> code_for(const std::string& email) const;
    // True when `token` is an access token this fake signed and it has not expired.
    bool accepts_access_token(const std::string& token) const;

    void stop();

private:
    struct User {
        std::string id;
        std::string email;
    };

    void handle(const httplib::Request& request, httplib::Response& response);
    void handle_control(const httplib::Request& request, httplib::Response& response);
    nlohmann::ordered_json new_session(const User& user);
    nlohmann::ordered_json user_json(const User& user) const;
    std::optional<User> user_of_token(const std::string& token) const;

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    std::string m_secret; // signs the access tokens

    mutable std::mutex m_mutex;
    std::string m_key;
    Mode m_mode = Mode::Normal;
    std::chrono::seconds m_access_lifetime{3600};
    std::map<std::string, std::string> m_codes;          // e-mail -> unused code
    std::map<std::string, User> m_users;                 // e-mail -> user
    std::map<std::string, std::string> m_refresh_tokens; // token -> e-mail
};

} // namespace ostrel::fakes
