// The bridge module's one entry point: the program opens ostrel-bridge.so when the bridge is to
// start and asks it for the module below.

#include "shell/http/bridge.hpp"
#include "shell/http/bridge_server.hpp"

namespace ostrel {
namespace {

class HttpBridgeModule final : public BridgeModule {
public:
    Result<std::shared_ptr<Bridge>> start(const EmbeddedAssets& assets, InvocationHandler handler,
                                          BridgeOptions options) override
    {
        auto started = OSTREL_TRY(BridgeServer::start(assets, std::move(handler), std::move(options)));
        return std::shared_ptr<Bridge>(std::move(started));
    }
};

} // namespace
} // namespace ostrel

extern "C" __attribute__((visibility("default"))) ostrel::BridgeModule* ostrel_bridge_module()
{
    static ostrel::HttpBridgeModule module;
    return &module;
}
