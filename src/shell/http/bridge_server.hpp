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
//
// This is the code of the bridge's module (and of a static library for the tests that drive it
// directly); the program reaches it only through bridge.hpp.

#include <memory>
#include <string>

#include "shell/http/bridge.hpp"
#include "util/result.hpp"

namespace ostrel {

class BridgeServer final : public Bridge {
public:
    static Result<std::shared_ptr<BridgeServer>> start(const EmbeddedAssets& assets, InvocationHandler handler,
                                                       BridgeOptions options);
    ~BridgeServer() override;

    std::string address() const override;
    int port() const override;
    bool has_page() const override;
    void stop() override;

    void deliver(const std::string& event, const nlohmann::ordered_json& payload) override;

    struct Impl;

private:
    explicit BridgeServer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace ostrel
