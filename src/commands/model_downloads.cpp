/*
 * Serves the page's requests about local model files: downloads, a storage report, deletion and
 * cancel. Both downloads resolve the models folder, hand the transfer to the downloads code and
 * answer with the metadata record it returns, as JSON. Deletion and cancel name their target by
 * the same pair of model id and quant, which is how a deletion can end a running download before
 * it removes files. The handlers keep no state between calls.
 */
#include "commands/model_downloads.hpp"

#include "database/database.hpp"
#include "downloads/hub_model_download.hpp"
#include "downloads/install_model.hpp"
#include "downloads/model_storage.hpp"
#include "engine/chat_engine.hpp"
#include "hub/download_cancel_registry.hpp"
#include "hub/hf_token.hpp"
#include "hub/hub_site.hpp"
#include "models/curated_catalogue.hpp"
#include "models/model_metadata.hpp"
#include "secrets/secret_store.hpp"

namespace ostrel {
namespace {

// How long a deletion waits for a download of the same quantisation to end after its cancel.
constexpr std::chrono::seconds kDeleteWaitsForCancel{30};

// Flattens a catalogue model and one of its quants into what the installer takes: where to fetch
// from (repo, revision, file) and the record to keep. `quant` must belong to `model`; nothing here
// checks that, and download_model meets it by looking the quant up in the model it has just found.
// A curated field that should reach the record has to be copied here as well.
downloads::InstallEntry curated_entry(const models::CuratedModel& model, const models::CuratedQuant& quant)
{
    downloads::InstallEntry entry;
    entry.repo = model.repo;
    entry.revision = model.revision;
    entry.file = quant.file;
    auto& record = entry.record;
    record.id = model.id;
    record.display_name = model.display_name;
    record.role = model.role;
    record.quant = quant.quant;
    record.context_length = model.context_length;
    record.param_billions = model.param_billions;
    record.active_param_billions = model.active_param_billions;
    record.supports_tools = model.supports_tools;
    record.supports_thinking = model.supports_thinking;
    record.pooling = model.pooling;
    record.dimensions = model.dimensions;
    record.query_prefix = model.query_prefix;
    record.document_prefix = model.document_prefix;
    record.license = model.license;
    return entry;
}

} // namespace

// The handlers capture nothing and look their services up per call, so binding can happen before
// the services exist; a missing one shows as an error of the command that needs it.
void bind_model_download_commands(CommandHandlers& handlers)
{
    handlers.bind("download_model", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto origins = OSTREL_TRY(call.require<net::RemoteOrigins>("remoteOrigins"));
        auto model_id = OSTREL_TRY(call.arg<std::string>("modelId"));
        auto quant = OSTREL_TRY(call.arg<std::string>("quant"));
        // The lookups below return pointers, so the catalogue has to stay alive until
        // curated_entry has built its entry from them.
        const auto& catalogue = models::builtin_catalogue();
        const auto* model = models::find_curated_model(catalogue, model_id);
        if (!model)
            return fail("unknown model '", model_id, "'");
        // Searched within the model found above, so a quant that only another model offers is
        // refused, before the models folder is resolved.
        const auto* entry = models::find_curated_quant(*model, quant);
        if (!entry)
            return fail("unknown quant '", quant, "' for '", model_id, "'");
        auto folder = OSTREL_TRY(downloads::resolve_models_folder(call.app()));
        auto record = OSTREL_TRY(downloads::install_model_file(call.app(), hub::hub_site(*origins), folder,
                                                               curated_entry(*model, *entry), std::nullopt));
        // The sidecar's own text, so the answer has its key order and its float forms.
        return nlohmann::ordered_json::parse(models::render_model_metadata(record));
    });

    handlers.bind("download_hf_model", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto secrets = OSTREL_TRY(call.require<SecretStore>("secrets"));
        auto origins = OSTREL_TRY(call.require<net::RemoteOrigins>("remoteOrigins"));
        downloads::HubFileDownload request;
        request.repo = OSTREL_TRY(call.arg<std::string>("repo"));
        // An omitted revision falls back to the branch `main`, whose content can change between
        // two downloads; curated models carry a revision of their own instead.
        request.revision = OSTREL_TRY(call.optional_arg<std::string>("revision")).value_or("main");
        request.file = OSTREL_TRY(call.arg<std::string>("file"));
        request.license = OSTREL_TRY(call.optional_arg<std::string>("license")).value_or("");
        // Passed on as read, without OSTREL_TRY, so the lack of a token does not end the command
        // at this point.
        const auto token = hub::read_hf_token(*secrets);
        auto folder = OSTREL_TRY(downloads::resolve_models_folder(call.app()));
        auto record = OSTREL_TRY(
            downloads::download_hub_file(call.app(), *db, hub::hub_site(*origins), folder, request, token));
        return nlohmann::ordered_json::parse(models::render_model_metadata(record));
    });

    handlers.bind("model_storage", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto folder = OSTREL_TRY(downloads::resolve_models_folder(call.app()));
        return downloads::model_storage_report(folder);
    });

    handlers.bind("delete_model", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto model_id = OSTREL_TRY(call.arg<std::string>("modelId"));
        auto quant = OSTREL_TRY(call.arg<std::string>("quant"));
        // The engine is there in the program; a test without it runs no model.
        if (auto engine = call.app().services().try_get<engine::ChatEngineHandle>()) {
            // Only the model id is compared, so the engine is unloaded even when it runs another
            // quant of the same model. This comes before the deletion, so that the server is told
            // to let go of the model before its files are removed.
            const auto running = engine->running_server_snapshot();
            if (running && running->model_id == model_id)
                engine->unload_chat_engine();
        }
        auto folder = OSTREL_TRY(downloads::resolve_models_folder(call.app()));
        // A download of the pair would go on writing into a file that is gone and fail at its rename.
        if (!downloads::cancel_running_download(model_id, quant, kDeleteWaitsForCancel))
            return fail(downloads::already_downloading_text(model_id, quant));
        // Reached only when the cancel above reported success. Otherwise the command has already
        // failed without deleting anything, while an unload of the engine stays done.
        OSTREL_TRY_VOID(downloads::delete_model_files(folder, model_id, quant));
        return nullptr;
    });

    handlers.bind("cancel_model_download", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto model_id = OSTREL_TRY(call.arg<std::string>("modelId"));
        auto quant = OSTREL_TRY(call.arg<std::string>("quant"));
        // The answer is null whatever the request finds, and no waiting time is given here;
        // delete_model is the command that waits for the download to end.
        hub::request_download_cancel(model_id, quant);
        return nullptr;
    });
}

} // namespace ostrel
