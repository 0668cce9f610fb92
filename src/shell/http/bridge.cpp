/*
 * Starts the bridge from its own module, which is loaded on demand by file name, built path and
 * entry point.
 */
#include "shell/http/bridge.hpp"

#include "shell/program_module.hpp"

namespace ostrel {

namespace {

#ifdef OSTREL_BRIDGE_MODULE_PATH
constexpr const char* kBuiltPath = OSTREL_BRIDGE_MODULE_PATH;
#else
constexpr const char* kBuiltPath = nullptr;
#endif

} // namespace

Result<std::shared_ptr<Bridge>> start_bridge(const EmbeddedAssets& assets, InvocationHandler handler,
                                             BridgeOptions options)
{
    // A failed load returns its error here, before the handler and options are moved from.
    auto* module =
        OSTREL_TRY(load_program_module<BridgeModule>("the bridge", "ostrel-bridge.so", kBuiltPath, kBridgeModuleEntry));
    return module->start(assets, std::move(handler), std::move(options));
}

} // namespace ostrel
