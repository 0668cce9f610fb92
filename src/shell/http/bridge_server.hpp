#pragma once

// The browser bridge: the embedded page and its IPC over HTTP on 127.0.0.1, for a browser in place of
// the window (`ostrel serve`, and the program without a display).
//
// Every IPC request must carry this run's random token (header "x-ostrel-token"; the event stream,
// which a browser opens without headers, takes it as the query parameter "token"), a Host header that
// names the loopback address and port, and, when it has an Origin, this server's own origin. Anything
// else is refused with 403 before it reaches the dispatcher, so another web site in the same browser
// cannot call commands. The page files themselves carry nothing secret and are served to anyone on
// the loopback address.
//
// Lifecycle: start() binds and begins serving on a thread of its own; stop() ends the event streams and
// the listener. Requests answer through the responder of their invocation, from any thread.

#include <functional>
#include <memory>
#include <string>

#include "shell/embedded_assets.hpp"
#include "shell/event_sink.hpp"
#include "shell/invocation.hpp"
#include "util/result.hpp"

namespace ostrel {

using InvocationHandler = std::function<void(Invocation)>;

struct BridgeOptions {
    std::string bind_host = "127.0.0.1";
    int port = 0; // 0 picks a free port
    std::string content_security_policy;
};

class BridgeServer final : public EventSink {
public:
    static Result<std::shared_ptr<BridgeServer>> start(const EmbeddedAssets& assets, InvocationHandler handler,
                                                       BridgeOptions options);
    ~BridgeServer() override;

    // The page's address with this run's token: "http://127.0.0.1:<port>/?token=<token>".
    std::string address() const;
    int port() const;
    const std::string& token() const;
    void stop();

    void deliver(const std::string& event, const nlohmann::ordered_json& payload) override;

    struct Impl;

private:
    explicit BridgeServer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// A random token of 32 bytes as 64 lowercase hex digits, from the system's cryptographic generator.
std::string make_bridge_token();

} // namespace ostrel
