/*
 * Maps a path and its JSON body to a status and a value, leaving the state to `BridgeSessions` and
 * `BridgeFileDialogs`. Both answer functions return nothing for a path that is not theirs, so the
 * caller can try one after the other and answer 404 itself. Failures become answers whose value is
 * a sentence.
 */
#include "shell/http/bridge_routes.hpp"

namespace ostrel {

namespace {

// The body's object, or the refusal to answer.
std::optional<nlohmann::json> body_object(std::string_view body, std::optional<RouteAnswer>& refusal)
{
    // With exceptions turned off, malformed text gives a discarded value, refused like an array or
    // a bare number.
    auto parsed = nlohmann::json::parse(body, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        refusal = RouteAnswer{400, "The request body is not a JSON object."};
        return std::nullopt;
    }
    return parsed;
}

// A missing field and one of another type both read as empty text; a caller that must tell them
// apart looks the field up itself.
std::string string_field(const nlohmann::json& object, const char* key)
{
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

} // namespace

bool bridge_path_needs_token(std::string_view path)
{
    // The trailing slash matters: "/session/code" needs a token, while "/session", which hands one
    // out, does not. A new route outside these prefixes would not be asked for a token.
    return path.starts_with("/ipc/") || path == "/events" || path.starts_with("/session/") || path.starts_with("/dialog/") ||
           path.starts_with("/calls/");
}

std::optional<RouteAnswer> answer_session_route(std::string_view path, std::string_view body, BridgeSessions& sessions,
                                                const std::function<void(const std::string& code)>& spent)
{
    if (path == "/session") {
        std::optional<RouteAnswer> refusal;
        auto object = body_object(body, refusal);
        if (!object)
            return refusal;
        auto code = string_field(*object, "code");
        auto token = sessions.redeem(code);
        if (!token)
            return RouteAnswer{403, "This address was already used. Open the newest address that Ostrel printed."};
        // Told only after a successful redeem, so a refused code never triggers a new address.
        if (spent)
            spent(code);
        return RouteAnswer{200, nlohmann::ordered_json{{"token", *token}}};
    }
    if (path == "/session/code")
        return RouteAnswer{200, nlohmann::ordered_json{{"code", sessions.new_code()}}};
    // Nothing is left to do: the token was checked before the request came here, so arriving is
    // the answer.
    if (path == "/session/check")
        return RouteAnswer{200, nullptr};
    return std::nullopt;
}

std::optional<RouteAnswer> answer_dialog_route(std::string_view path, std::string_view body, BridgeFileDialogs& dialogs)
{
    // Decided before the body is parsed, so another route's request is not refused for its body.
    if (path != "/dialog/list" && path != "/dialog/answer")
        return std::nullopt;
    std::optional<RouteAnswer> refusal;
    auto object = body_object(body, refusal);
    if (!object)
        return refusal;
    if (path == "/dialog/list") {
        auto listed = dialogs.list(string_field(*object, "id"), string_field(*object, "path"));
        if (!listed)
            return RouteAnswer{400, listed.error().message()};
        return RouteAnswer{200, *listed};
    }
    std::optional<std::string> chosen;
    // A missing path cancels just as null does. Empty text does not: it goes on to `answer`, which
    // refuses it as not being a full path.
    if (auto found = object->find("path"); found != object->end() && !found->is_null()) {
        if (!found->is_string())
            return RouteAnswer{400, "The path must be a text or null."};
        chosen = found->get<std::string>();
    }
    auto answered = dialogs.answer(string_field(*object, "id"), chosen);
    if (!answered)
        return RouteAnswer{400, answered.error().message()};
    return RouteAnswer{200, nullptr};
}

} // namespace ostrel
