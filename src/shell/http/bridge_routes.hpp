#pragma once

// The bridge's routes beside the IPC: opening a session, and the path dialog's calls. The bridge's
// head checks (Host, Origin, and the session token everywhere but POST /session) run first; these
// only read the body and answer.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/http/bridge_file_dialogs.hpp"
#include "shell/http/bridge_sessions.hpp"

namespace ostrel {

// Whether a request to `path` must carry a session token (all but the page files and POST /session).
bool bridge_path_needs_token(std::string_view path);

// A route's answer: its status and its JSON value.
struct RouteAnswer {
    int status = 200;
    nlohmann::ordered_json value;
};

// POST /session {"code"} -> {"token"}, POST /session/code -> {"code"} (a further one-time code for a
// connected page), POST /session/check -> null; nothing for another path. `spent` is told each code
// that was redeemed.
std::optional<RouteAnswer> answer_session_route(std::string_view path, std::string_view body, BridgeSessions& sessions,
                                                const std::function<void(const std::string& code)>& spent);

// POST /dialog/list {"id", "path"} and POST /dialog/answer {"id", "path" (null: Cancel)}; nothing
// for another path.
std::optional<RouteAnswer> answer_dialog_route(std::string_view path, std::string_view body, BridgeFileDialogs& dialogs);

} // namespace ostrel
