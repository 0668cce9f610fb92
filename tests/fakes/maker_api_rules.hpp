#pragma once

// What the fake server does as the maker's API the page calls itself (besides the cloud proxy the
// back end calls): it answers the browser's preflights for the page's origins and lets those origins
// read its answers, and it holds the cloud chat endpoint to the contract the page must keep: a
// signed-in bearer token, the protocol version, and no model or temperature of the caller's own.

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace ostrel::fakes {

inline constexpr const char* kCloudChatPath = "/api/llm/chat";

// Whether `origin` is one the page runs under: the browser bridge on the loopback interface, or
// the window's own scheme.
bool is_page_origin(const std::string& origin);

// The CORS headers of an answer to a request from `origin` (none for another origin).
struct CorsHeaders {
    std::string allow_origin;
};
std::optional<CorsHeaders> cors_for(const std::optional<std::string>& origin);

// Whether a bearer token is one the sign-in backend issued.
using TokenVerifier = std::function<bool(const std::string& token)>;

// The refusal of a cloud chat request that breaks the contract: {status, JSON body}; none when it
// keeps it. A bearer token must be JWT-shaped (three base64url parts) and, when a verifier is given,
// one it accepts.
struct Refusal {
    int status;
    nlohmann::ordered_json body;
};
std::optional<Refusal> check_cloud_chat(const std::optional<std::string>& authorization, const std::string& body,
                                        const TokenVerifier& verifier = {});

// A verifier that asks the sign-in fake at `auth_origin` ("/__fake/token").
TokenVerifier sign_in_fake_verifier(const std::string& auth_origin);

} // namespace ostrel::fakes
