#pragma once

// The bridge's routes beside the IPC: opening a session, and the path dialog's calls. The bridge's
// pre-routing checks (Host, Origin, and the session token everywhere but POST /session) run first.

#include <functional>
#include <string>

#include <httplib.h>

#include "shell/http/bridge_file_dialogs.hpp"
#include "shell/http/bridge_sessions.hpp"

namespace ostrel {

// Whether a request to `path` must carry a session token (all but the page files and POST /session).
bool bridge_path_needs_token(const std::string& path);

// POST /session {"code"} -> {"token"}, POST /session/code -> {"code"} (a further one-time code for a
// connected page), POST /session/check -> null. `spent` is told each code that was redeemed.
void install_session_routes(httplib::Server& server, BridgeSessions& sessions, std::function<void(const std::string& code)> spent);

// POST /dialog/list {"id", "path"} and POST /dialog/answer {"id", "path" (null: Cancel)}.
void install_dialog_routes(httplib::Server& server, BridgeFileDialogs& dialogs);

} // namespace ostrel
