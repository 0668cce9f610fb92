#include "commands/hub.hpp"

#include "hub/hf_token.hpp"
#include "hub/hub_search.hpp"
#include "hub/hub_site.hpp"
#include "secrets/secret_store.hpp"

namespace ostrel {

void bind_hub_commands(CommandHandlers& handlers)
{
    handlers.bind("hf_search_models", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto secrets = OSTREL_TRY(call.require<SecretStore>("secrets"));
        auto origins = OSTREL_TRY(call.require<net::RemoteOrigins>("remoteOrigins"));
        auto query = OSTREL_TRY(call.arg<std::string>("query"));
        auto sort = OSTREL_TRY(call.optional_arg<std::string>("sort"));
        auto cursor = OSTREL_TRY(call.optional_arg<std::string>("cursor"));
        const auto token = hub::read_hf_token(*secrets);
        auto page = OSTREL_TRY(hub::search_models(hub::hub_site(*origins), token, query, sort, cursor));
        return page.to_json();
    });
}

} // namespace ostrel
