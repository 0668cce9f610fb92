/*
 * Turns a printed page address into a session token by posting its code to the local server.
 */
#include "support/bridge_session.hpp"

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace ostrel::testing {

int bridge_port(const std::string& address) { return std::stoi(address.substr(address.find(':', 7) + 1)); }

std::string open_bridge_session(const std::string& address)
{
    auto code_at = address.find("?code=");
    if (code_at == std::string::npos)
        return {};
    int port = bridge_port(address);
    httplib::Client client("127.0.0.1", port);
    auto origin = "http://127.0.0.1:" + std::to_string(port);
    auto opened = client.Post("/session", {{"Origin", origin}},
                              nlohmann::json{{"code", address.substr(code_at + 6)}}.dump(), "application/json");
    if (!opened || opened->status != 200)
        return {};
    return nlohmann::json::parse(opened->body).at("token").get<std::string>();
}

} // namespace ostrel::testing
