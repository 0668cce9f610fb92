/*
 * Gathers the candidates for a chat model, lets `resolve_preferred_chat_model` choose and waits
 * for the load. `start_warm_up` runs the same steps on a blocking thread, where the log is the
 * only place a failure shows.
 */
#include "engine/warm_up.hpp"

#include "engine/chat_model_choice.hpp"
#include "engine/chat_supervision.hpp"
#include "models/curated_catalogue.hpp"
#include "shell/app.hpp"
#include "util/log.hpp"

namespace ostrel::engine {

Result<void> warm_up_chat_engine(const std::shared_ptr<ChatEngineHandle>& handle)
{
    auto preferred = handle->preferred_chat_model();
    std::optional<std::string> running;
    if (auto snapshot = handle->running_server_snapshot())
        running = snapshot->model_id;
    std::vector<std::string> installed;
    // If the installed models cannot be listed, the function returns that error here, before
    // anything is loaded.
    for (const auto& model : OSTREL_TRY(handle->installed_chat_models()))
        installed.push_back(model.metadata.id);
    std::optional<std::string> catalogue_default;
    if (const auto* model = models::catalogue_default_chat_model(models::builtin_catalogue()))
        catalogue_default = model->id;

    auto choice = resolve_preferred_chat_model(preferred, running, installed, catalogue_default);
    if (!choice)
        return fail("no chat model is downloaded — open Settings → Models to download one");
    OSTREL_TRY(ensure_chat_model_loaded(handle, *choice));
    return ok();
}

void start_warm_up(const std::shared_ptr<ChatEngineHandle>& handle)
{
    // The lambda holds its own shared pointer, so the handle lives until the load ends, even if
    // the caller drops its copy at once.
    handle->app().runtime().spawn_blocking([handle] {
        auto warmed = warm_up_chat_engine(handle);
        if (!warmed)
            log::get("ostrel_lib::commands::local_engine")
                ->warn("warm_local_engine: background load failed: {}", warmed.error().message());
    });
}

} // namespace ostrel::engine
