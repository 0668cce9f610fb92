/*
 * Registers the handlers that turn a page's call into a request to the model hub and the result
 * into JSON. Each handler first takes the secret store and the remote origins from the call, then
 * its arguments, and then reads the hub token. A step that fails ends the handler with its error,
 * so no request goes out after a missing service or a bad argument. The handlers keep nothing
 * between calls; paging through a search works only by the cursor the caller passes in.
 */
#include "commands/hub.hpp"

#include "downloads/hub_file_preview.hpp"
#include "downloads/hub_repo_files.hpp"
#include "engine/curated_model_list.hpp"
#include "hub/hf_token.hpp"
#include "hub/remote_gguf_header.hpp"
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
        // The result of this read is handed on without OSTREL_TRY, so it cannot end the command by
        // itself.
        const auto token = hub::read_hf_token(*secrets);
        auto page = OSTREL_TRY(hub::search_models(hub::hub_site(*origins), token, query, sort, cursor));
        return page.to_json();
    });

    handlers.bind("hf_repo_files", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto secrets = OSTREL_TRY(call.require<SecretStore>("secrets"));
        auto origins = OSTREL_TRY(call.require<net::RemoteOrigins>("remoteOrigins"));
        auto repo = OSTREL_TRY(call.arg<std::string>("repo"));
        // The default applies only to an absent revision: OSTREL_TRY runs before value_or, so an
        // argument that fails to decode is an error and does not turn into "main".
        auto revision = OSTREL_TRY(call.optional_arg<std::string>("revision")).value_or("main");
        const auto token = hub::read_hf_token(*secrets);
        return downloads::to_json(
            OSTREL_TRY(downloads::list_hub_repo_files(call.app(), hub::hub_site(*origins), repo, revision, token)));
    });

    handlers.bind("hf_preview_file", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto secrets = OSTREL_TRY(call.require<SecretStore>("secrets"));
        auto origins = OSTREL_TRY(call.require<net::RemoteOrigins>("remoteOrigins"));
        auto repo = OSTREL_TRY(call.arg<std::string>("repo"));
        auto revision = OSTREL_TRY(call.optional_arg<std::string>("revision")).value_or("main");
        auto file = OSTREL_TRY(call.arg<std::string>("file"));
        // There is no default here: an absent size reaches the preview as absent, not as 0.
        auto size_bytes = OSTREL_TRY(call.optional_arg<std::uint64_t>("sizeBytes"));
        const auto token = hub::read_hf_token(*secrets);
        auto header = OSTREL_TRY(hub::fetch_remote_gguf_header(hub::hub_site(*origins), repo, revision, file, token));
        // Worked out after the fetch, so a failed fetch returns before the memory figures are
        // read.
        auto total = engine::total_memory_gb(engine::machine_memory_figures(call.app()));
        return downloads::to_json(downloads::make_hub_file_preview(header, repo, file, size_bytes, total));
    });
}

} // namespace ostrel
