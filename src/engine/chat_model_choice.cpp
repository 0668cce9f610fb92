/*
 * Decides which chat model to use, checks a model the user picks and starts its load in the
 * background. The choice works on plain ids passed in, while the check looks in the models folder.
 * The load goes through `ensure_chat_model_loaded` on a blocking task, so the caller does not
 * learn its outcome.
 */
#include "engine/chat_model_choice.hpp"

#include <algorithm>

#include "engine/chat_supervision.hpp"
#include "engine/installed_model.hpp"
#include "shell/app.hpp"
#include "util/log.hpp"

namespace ostrel::engine {

std::optional<std::string> resolve_preferred_chat_model(const std::optional<std::string>& preferred,
                                                        const std::optional<std::string>& running,
                                                        const std::vector<std::string>& installed,
                                                        const std::optional<std::string>& catalogue_default)
{
    const auto is_installed = [&](const std::string& id) {
        return std::find(installed.begin(), installed.end(), id) != installed.end();
    };
    if (preferred) {
        if (is_installed(*preferred))
            return preferred;
        log::get("ostrel_lib::engine::chat_model_choice")
            ->warn("preferred chat model '{}' is not installed — falling back", *preferred);
    }
    // The running model is not checked against `installed`, so it wins even when that list is
    // empty.
    if (running)
        return running;
    if (installed.empty())
        return std::nullopt;
    // With "a" and "b" installed and nothing preferred or running, a default of "b" gives "b", and
    // a default of "c" gives "a".
    if (catalogue_default && is_installed(*catalogue_default))
        return catalogue_default;
    return installed.front();
}

std::optional<std::string> check_chat_model_choice(const std::filesystem::path& models_dir, std::string_view model_id)
{
    // The result is the reason for refusal, so none means that the model can be chosen.
    auto model = find_installed_model(models_dir, model_id);
    if (!model)
        return str_cat("model '", model_id, "' is not downloaded");
    if (model->metadata.role != models::ModelRole::Chat)
        return str_cat("model '", model_id, "' is not a chat model");
    return std::nullopt;
}

void start_chosen_model_load(const std::shared_ptr<ChatEngineHandle>& handle, std::string model_id)
{
    // The task holds its own copies of the shared handle and the id, so both outlive this call.
    handle->app().runtime().spawn_blocking([handle, model_id = std::move(model_id)] {
        auto loaded = ensure_chat_model_loaded(handle, model_id);
        if (!loaded)
            log::get("ostrel_lib::commands::local_engine")
                ->warn("set_local_chat_model: background load of '{}' failed: {}", model_id, loaded.error().message());
    });
}

} // namespace ostrel::engine
