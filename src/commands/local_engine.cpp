/*
 * Registers the handlers that list the chat models, load and unload them, and apply the engine's
 * settings. The shared state is the chat engine's handle, which the commands change, and the
 * database, which holds the saved settings. The apply commands take no value from the page: they
 * read the database, so the page must save a setting before it calls them. Loading a model and
 * applying the context window or the device run on the blocking pool.
 */
#include "commands/local_engine.hpp"

#include "database/database.hpp"
#include "engine/chat_engine.hpp"
#include "engine/chat_engine_settings.hpp"
#include "engine/chat_model_choice.hpp"
#include "engine/chat_supervision.hpp"
#include "engine/curated_model_list.hpp"
#include "engine/embedding_server.hpp"
#include "engine/engine_settings_apply.hpp"
#include "engine/engine_status_report.hpp"
#include "engine/installed_model.hpp"
#include "engine/warm_up.hpp"
#include "models/curated_catalogue.hpp"

namespace ostrel {
namespace {

using nlohmann::ordered_json;

// The models folder, failing with the outermost phrase alone.
Result<std::filesystem::path> models_folder(App& app)
{
    // The error of the lookup is replaced by the fixed phrase, so its details do not reach the
    // page.
    auto folder = engine::models_dir(app);
    if (!folder)
        return fail("resolving app data dir");
    return std::move(*folder);
}

// Turns a result without a value into a command's answer: success becomes null, and a failure
// keeps its error.
Result<ordered_json> answer(const Result<void>& done)
{
    if (!done)
        return fail(done.error());
    return nullptr;
}

} // namespace

void bind_local_engine_commands(CommandHandlers& handlers)
{
    handlers.bind("list_curated_models", [](CommandCall& call) -> Result<ordered_json> {
        auto folder = OSTREL_TRY(models_folder(call.app()));
        // The list is used without OSTREL_TRY, so in this handler only the models folder can end
        // the command with an error.
        auto installed = models::list_installed_models(folder);
        auto total = engine::total_memory_gb(engine::machine_memory_figures(call.app()));
        return engine::curated_model_list(models::builtin_catalogue(), installed, total);
    });

    handlers.bind("local_engine_status", [](CommandCall& call) -> Result<ordered_json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto handle = OSTREL_TRY(call.require<engine::ChatEngineHandle>("engine"));
        return engine::to_json(OSTREL_TRY(engine::engine_status_report(*handle, *db)));
    });

    handlers.bind("load_local_model", [](CommandCall& call) -> Result<ordered_json> {
        auto handle = OSTREL_TRY(call.require<engine::ChatEngineHandle>("engine"));
        auto model_id = OSTREL_TRY(call.arg<std::string>("modelId"));
        // The lambda captures the handle and the id by reference. That holds because the result is
        // needed here, so the locals are still alive while the load runs.
        auto loaded = OSTREL_TRY(
            call.app().runtime().run_blocking([&] { return engine::ensure_chat_model_loaded(handle, model_id); }));
        return engine::to_json(engine::loaded_model_from(loaded));
    });

    handlers.bind("unload_local_model", [](CommandCall& call) -> Result<ordered_json> {
        auto handle = OSTREL_TRY(call.require<engine::ChatEngineHandle>("engine"));
        handle->unload_chat_engine();
        return nullptr;
    });

    handlers.bind("warm_local_engine", [](CommandCall& call) -> Result<ordered_json> {
        auto handle = OSTREL_TRY(call.require<engine::ChatEngineHandle>("engine"));
        auto db = OSTREL_TRY(call.require<Database>("db"));
        (void)handle->apply_engine_settings(*db); // a changed device reaches the next load
        // Must follow the line above, so that the warm-up works with the settings just applied. A
        // failure to apply them is ignored and does not prevent the warm-up.
        engine::start_warm_up(handle);
        return nullptr;
    });

    handlers.bind("set_local_chat_model", [](CommandCall& call) -> Result<ordered_json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto handle = OSTREL_TRY(call.require<engine::ChatEngineHandle>("engine"));
        auto model_id = OSTREL_TRY(call.optional_arg<std::string>("modelId")); // null or absent: clear
        // The check comes before any change: a refused model is neither saved nor made the
        // preferred one, and the earlier choice stays. Clearing the choice needs no models folder
        // and skips the check.
        if (model_id) {
            auto folder = OSTREL_TRY(models_folder(call.app()));
            if (auto refusal = engine::check_chat_model_choice(folder, *model_id))
                return fail(*refusal);
        }
        // Saved before the handle is told, so a failed write returns with the engine's preference
        // unchanged.
        OSTREL_TRY_VOID(engine::save_local_chat_model(*db, model_id.value_or("")));
        // Gets the optional itself, so that a cleared choice reaches the handle as empty; only a
        // real choice starts a load below.
        handle->set_preferred_chat_model(model_id);
        if (model_id)
            engine::start_chosen_model_load(handle, *model_id);
        return nullptr;
    });

    handlers.bind("apply_local_context_window", [](CommandCall& call) -> Result<ordered_json> {
        auto handle = OSTREL_TRY(call.require<engine::ChatEngineHandle>("engine"));
        auto db = OSTREL_TRY(call.require<Database>("db"));
        // Any error of the blocking run reaches the page through answer; success is null.
        return answer(call.app().runtime().run_blocking([&] { return engine::apply_local_context_window(handle, *db); }));
    });

    handlers.bind("apply_local_idle_unload", [](CommandCall& call) -> Result<ordered_json> {
        auto handle = OSTREL_TRY(call.require<engine::ChatEngineHandle>("engine"));
        auto db = OSTREL_TRY(call.require<Database>("db"));
        // Sets the limit on the handle directly, without the blocking pool that the context window
        // and the device use.
        handle->set_idle_limit(engine::read_idle_unload_setting(*db));
        return nullptr;
    });

    handlers.bind("apply_local_runtime_device", [](CommandCall& call) -> Result<ordered_json> {
        auto handle = OSTREL_TRY(call.require<engine::ChatEngineHandle>("engine"));
        auto embedding = OSTREL_TRY(call.require<engine::EmbeddingEngineHandle>("embed"));
        auto db = OSTREL_TRY(call.require<Database>("db"));
        // The device concerns both engines, so the embedding engine is required too: without it
        // the command fails before the chat engine is touched.
        return answer(call.app().runtime().run_blocking(
            [&] { return engine::apply_local_runtime_device(handle, *embedding, *db); }));
    });
}

} // namespace ostrel
