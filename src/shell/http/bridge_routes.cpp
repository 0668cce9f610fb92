#include "shell/http/bridge_routes.hpp"

#include <optional>

#include <nlohmann/json.hpp>

#include "shell/http/bridge_body.hpp"

namespace ostrel {

namespace {

void answer_json(httplib::Response& res, int status, const nlohmann::ordered_json& value)
{
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    set_body_as_is(res, value.dump(), "application/json");
}

// The body's object, or nothing (the refusal is already answered).
std::optional<nlohmann::json> body_object(const httplib::Request& req, httplib::Response& res)
{
    auto parsed = nlohmann::json::parse(req.body, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        answer_json(res, 400, "The request body is not a JSON object.");
        return std::nullopt;
    }
    return parsed;
}

std::string string_field(const nlohmann::json& object, const char* key)
{
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

} // namespace

bool bridge_path_needs_token(const std::string& path)
{
    return path.starts_with("/ipc/") || path == "/events" || path.starts_with("/session/") || path.starts_with("/dialog/");
}

void install_session_routes(httplib::Server& server, BridgeSessions& sessions, std::function<void(const std::string& code)> spent)
{
    server.Post("/session", [&sessions, spent](const httplib::Request& req, httplib::Response& res) {
        auto body = body_object(req, res);
        if (!body)
            return;
        auto code = string_field(*body, "code");
        auto token = sessions.redeem(code);
        if (!token) {
            answer_json(res, 403, "This address was already used. Open the newest address that Ostrel printed.");
            return;
        }
        if (spent)
            spent(code);
        answer_json(res, 200, nlohmann::ordered_json{{"token", *token}});
    });
    server.Post("/session/code", [&sessions](const httplib::Request&, httplib::Response& res) {
        answer_json(res, 200, nlohmann::ordered_json{{"code", sessions.new_code()}});
    });
    server.Post("/session/check", [](const httplib::Request&, httplib::Response& res) { answer_json(res, 200, nullptr); });
}

void install_dialog_routes(httplib::Server& server, BridgeFileDialogs& dialogs)
{
    server.Post("/dialog/list", [&dialogs](const httplib::Request& req, httplib::Response& res) {
        auto body = body_object(req, res);
        if (!body)
            return;
        auto listed = dialogs.list(string_field(*body, "id"), string_field(*body, "path"));
        if (!listed)
            answer_json(res, 400, listed.error().message());
        else
            answer_json(res, 200, *listed);
    });
    server.Post("/dialog/answer", [&dialogs](const httplib::Request& req, httplib::Response& res) {
        auto body = body_object(req, res);
        if (!body)
            return;
        std::optional<std::string> path;
        if (auto found = body->find("path"); found != body->end() && !found->is_null()) {
            if (!found->is_string()) {
                answer_json(res, 400, "The path must be a text or null.");
                return;
            }
            path = found->get<std::string>();
        }
        auto answered = dialogs.answer(string_field(*body, "id"), path);
        if (!answered)
            answer_json(res, 400, answered.error().message());
        else
            answer_json(res, 200, nullptr);
    });
}

} // namespace ostrel
