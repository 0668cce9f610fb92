#pragma once

// The browser bridge as the rest of the program sees it, without its HTTP library. The bridge's
// server (bridge_server.hpp) lives in a module of its own, ostrel-bridge.so beside the program,
// opened only when the bridge starts: `ostrel invoke` and the window never load the HTTP library,
// nor the TLS and compression libraries it brings, whose loading and set-up were a large part of
// a launch.

#include <functional>
#include <memory>
#include <string>

#include "shell/body_limit.hpp"
#include "shell/embedded_assets.hpp"
#include "shell/event_sink.hpp"
#include "shell/http/bridge_file_dialogs.hpp"
#include "shell/http/bridge_sessions.hpp"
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
    // The commands' own body limits (none given: the general one for every call).
    BodyLimits body_limits;
};

// A running bridge; it gets the events for the page.
class Bridge : public EventSink {
public:
    // The page's address with an unspent one-time code: "http://127.0.0.1:<port>/?code=<code>".
    virtual std::string address() const = 0;
    virtual int port() const = 0;
    // Whether a page has its event stream open.
    virtual bool has_page() const = 0;
    virtual void stop() = 0;
};

// What the bridge's module offers.
class BridgeModule {
public:
    virtual ~BridgeModule() = default;
    // Binds and begins serving on a thread of its own.
    virtual Result<std::shared_ptr<Bridge>> start(const EmbeddedAssets& assets, InvocationHandler handler,
                                                  BridgeOptions options) = 0;
};

// The name of the module's one entry point: `BridgeModule* ostrel_bridge_module()`.
inline constexpr const char* kBridgeModuleEntry = "ostrel_bridge_module";

// Opens the bridge's module beside the program (once; it stays loaded) and starts the bridge.
// Fails with the loader's reason when the module is missing or does not fit this program.
Result<std::shared_ptr<Bridge>> start_bridge(const EmbeddedAssets& assets, InvocationHandler handler,
                                             BridgeOptions options);

} // namespace ostrel
