#include "shell/http/bridge.hpp"

#include <mutex>

#include "shell/program_module.hpp"

namespace ostrel {

namespace {

#ifdef OSTREL_BRIDGE_MODULE_PATH
constexpr const char* kBuiltPath = OSTREL_BRIDGE_MODULE_PATH;
#else
constexpr const char* kBuiltPath = nullptr;
#endif

Result<BridgeModule*> open_module()
{
    using Entry = BridgeModule* (*)();
    auto entry = OSTREL_TRY(open_program_module("the bridge", "ostrel-bridge.so", kBuiltPath, kBridgeModuleEntry));
    return reinterpret_cast<Entry>(entry)();
}

Result<BridgeModule*> load_bridge_module()
{
    static std::once_flag once;
    static Result<BridgeModule*> loaded = fail("could not load the bridge");
    std::call_once(once, [] { loaded = open_module(); });
    return loaded;
}

} // namespace

Result<std::shared_ptr<Bridge>> start_bridge(const EmbeddedAssets& assets, InvocationHandler handler,
                                             BridgeOptions options)
{
    auto* module = OSTREL_TRY(load_bridge_module());
    return module->start(assets, std::move(handler), std::move(options));
}

} // namespace ostrel
