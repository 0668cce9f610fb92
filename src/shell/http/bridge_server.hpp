#pragma once

// The browser bridge: the embedded page and its IPC over HTTP on 127.0.0.1, for a browser in place of
// the window (`ostrel serve`, and the program without a display).
//
// Every IPC request must carry a session token (header "x-ostrel-token"; the event stream, which a
// browser opens without headers, takes it as the query parameter "token"; bridge_sessions.hpp tells
// how a page gets one from the one-time code of the printed address), a Host header that names the
// loopback address and port, and, when it has an Origin, this server's own origin. Anything else is
// refused with 403 before it reaches the dispatcher, so another web site in the same browser cannot
// call commands. The page files themselves carry nothing secret and are served to anyone on the
// loopback address.
//
// Lifecycle: start() binds and begins serving on a thread of its own; stop() ends the event streams and
// the listener. Requests answer through the responder of their invocation, from any thread.

#include <functional>
#include <memory>
#include <string>

#include "shell/embedded_assets.hpp"
#include "shell/http/bridge_file_dialogs.hpp"
#include "shell/http/bridge_sessions.hpp"
#include "shell/event_sink.hpp"
#include "shell/invocation.hpp"
#include "util/result.hpp"

namespace ostrel {

using InvocationHandler = std::function<void(Invocation)>;

struct BridgeOptions {
    std::string bind_host = "127.0.0.1";
    int port = 0; // 0 picks a free port
    std::string content_security_policy;
    // The sessions pages hold (none given: sessions kept in memory for this run only).
    std::shared_ptr<BridgeSessions> sessions;
    // Told each fresh page address once the previous one's code was spent.
    std::function<void(const std::string& address)> announce;
    // The path dialog the page shows for the back end, when the bridge serves one.
    std::shared_ptr<BridgeFileDialogs> dialogs;
};

class BridgeServer final : public EventSink {
public:
    static Result<std::shared_ptr<BridgeServer>> start(const EmbeddedAssets& assets, InvocationHandler handler,
                                                       BridgeOptions options);
    ~BridgeServer() override;

    // The page's address with an unspent one-time code: "http://127.0.0.1:<port>/?code=<code>".
    std::string address() const;
    int port() const;
    // Whether a page has its event stream open.
    bool has_page() const;
    void stop();

    void deliver(const std::string& event, const nlohmann::ordered_json& payload) override;

    struct Impl;

private:
    explicit BridgeServer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace ostrel
