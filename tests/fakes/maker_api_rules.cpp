/*
 * Decides how the fake answers the page's own requests: whether an origin may read an answer, and
 * whether a chat request keeps the contract. The checks hold no state, and a refusal comes back as
 * a value that carries both the status and the JSON body. The chat check goes from the token to
 * the request body and stops at the first broken rule, so a request with several faults reports
 * just the earliest. Verifying a token can reach another server through a function that the caller
 * passes in.
 */
#include "fakes/maker_api_rules.hpp"

#include <algorithm>
#include <cctype>

#include <httplib.h>

namespace ostrel::fakes {

namespace {

bool starts_with(const std::string& text, std::string_view prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool is_base64url(std::string_view part)
{
    // The cast matters: isalnum is undefined for a negative char, which a non-ASCII byte can be.
    return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
    });
}

bool is_jwt_shaped(std::string_view token)
{
    const auto first = token.find('.');
    if (first == std::string_view::npos)
        return false;
    const auto second = token.find('.', first + 1);
    // Exactly two dots are required. For "a.b.c" the dots sit at 1 and 3, so the middle part is
    // one character from index 2; "a..c" fails later because its middle part is empty.
    if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos)
        return false;
    return is_base64url(token.substr(0, first)) && is_base64url(token.substr(first + 1, second - first - 1)) &&
           is_base64url(token.substr(second + 1));
}

Refusal refuse(int status, const std::string& message)
{
    return {status, nlohmann::ordered_json{{"error", message}}};
}

} // namespace

bool is_page_origin(const std::string& origin)
{
    for (std::string_view loopback : {"http://127.0.0.1:", "http://localhost:"})
        if (starts_with(origin, loopback))
            return true;
    return starts_with(origin, "ostrel-app://");
}

std::optional<CorsHeaders> cors_for(const std::optional<std::string>& origin)
{
    if (!origin || !is_page_origin(*origin))
        return std::nullopt;
    return CorsHeaders{*origin};
}

std::optional<Refusal> check_cloud_chat(const std::optional<std::string>& authorization, const std::string& body,
                                        const TokenVerifier& verifier)
{
    constexpr std::string_view bearer = "Bearer ";
    if (!authorization || !starts_with(*authorization, bearer) || !is_jwt_shaped(std::string_view(*authorization).substr(bearer.size())))
        return refuse(401, "Sign in to use Cloud AI");
    // An empty verifier converts to false, and the token's shape is then the whole test.
    if (verifier && !verifier(authorization->substr(bearer.size())))
        return refuse(401, "Invalid token");
    // With exceptions turned off, malformed JSON gives a discarded value, which is not an object
    // and so gets the 400 below.
    const auto request = nlohmann::ordered_json::parse(body, nullptr, false);
    if (!request.is_object() || !request.contains("messages"))
        return Refusal{400, {{"error", {{"issues", {{{"path", {"messages"}}, {"message", "Required"}}}}}}}};
    if (request.contains("model") || request.contains("temperature"))
        return refuse(400, "The service chooses the model and its temperature");
    if (request.value("client_protocol", 0) != 2)
        return refuse(400, "Unsupported client protocol");
    return std::nullopt;
}

TokenVerifier sign_in_fake_verifier(const std::string& auth_origin)
{
    // The origin is captured by copy, so the verifier may outlive the string it was made from.
    return [auth_origin](const std::string& token) {
        httplib::Client client(auth_origin);
        client.set_connection_timeout(std::chrono::seconds(5));
        const auto answer = client.Post("/__fake/token", nlohmann::ordered_json{{"access_token", token}}.dump(), "application/json");
        // No answer at all counts as a rejected token, just like a status other than 200.
        if (!answer || answer->status != 200)
            return false;
        const auto body = nlohmann::ordered_json::parse(answer->body, nullptr, false);
        return body.is_object() && body.value("valid", false);
    };
}

} // namespace ostrel::fakes
