/*
 * Picks the provider that serves a request. A local choice wraps the chat engine shared through
 * the App in a new object per call; a cloud choice pairs an origin with the caller's token. Either
 * failure returns before a provider is built.
 */
#include "providers/provider_factory.hpp"

#include "net/remote_origins.hpp"
#include "providers/cloud_proxy.hpp"
#include "providers/local/llama_server_engine.hpp"
#include "shell/app.hpp"
#include "shell/test_hooks.hpp"

namespace ostrel::providers {

Result<std::shared_ptr<LLMProvider>> create_provider(ProviderType provider, const std::optional<std::string>& auth_token,
                                                     Database* db, App& app)
{
    if (provider == ProviderType::Cloud) {
        if (!auth_token || auth_token->empty())
            return fail("Cloud mode requires authentication token");
        // Start-up registers the origins; without them (a test's own App) the built-in one holds.
        const auto origins = app.services().try_get<net::RemoteOrigins>();
        // `auto` makes a copy, so the move below leaves the registered origins intact for later
        // calls.
        auto origin = origins ? origins->cloud : net::built_in_remote_origins().cloud;
        return std::shared_ptr<LLMProvider>(OSTREL_TRY(new_cloud_proxy(std::move(origin), *auth_token)));
    }
    auto engine = app.services().try_get<LocalChatEngine>();
    if (!engine)
        return fail("The local AI engine is not available in this build.");
    // Must come before the return, which moves `engine` away and leaves it null.
    if (db != nullptr)
        engine->apply_engine_settings(*db);
    return std::shared_ptr<LLMProvider>(
        std::make_shared<LlamaServerEngine>(std::move(engine), registered_test_hooks(app).model_replies));
}

} // namespace ostrel::providers
