#include "engine/engine_settings_apply.hpp"

#include "engine/chat_engine_settings.hpp"
#include "engine/chat_supervision.hpp"
#include "engine/installed_model.hpp"
#include "engine/runtime_device.hpp"
#include "engine/tuning.hpp"
#include "models/gguf_header.hpp"
#include "util/log.hpp"

namespace ostrel::engine {

namespace {

auto logger() { return log::get("ostrel_lib::engine::llama_server"); }

// The installed model of the running server; none (with the warning "[chat-engine] <what>: '<id>'
// no longer on disk") when its files are gone.
Result<std::optional<InstalledModel>> running_model_on_disk(ChatEngineHandle& handle, const RunningChatModel& running,
                                                            std::string_view what)
{
    auto folder = models_dir(handle.app());
    if (!folder)
        return fail("resolving app data dir");
    auto model = find_installed_model(*folder, running.model_id);
    if (!model)
        logger()->warn("[chat-engine] {}: '{}' no longer on disk", what, running.model_id);
    return model;
}

} // namespace

Result<void> apply_local_context_window(const std::shared_ptr<ChatEngineHandle>& handle, Database& database)
{
    handle->set_context_setting(read_context_window_setting(database));

    std::lock_guard load(handle->load_lock());
    auto running = handle->running_server_snapshot();
    if (!running)
        return ok();
    auto model = OSTREL_TRY(running_model_on_disk(*handle, *running, "reload_for_context"));
    if (!model)
        return ok();

    auto header = models::read_gguf_header(model->gguf_path);
    auto maximum = clamp_to_catalogue_context(*model, header ? &*header : nullptr);
    auto target = tune_context_window(handle->context_setting(), maximum, model->metadata.param_billions);
    if (target == running->n_ctx) {
        logger()->info("[chat-engine] context window unchanged ({}) — skipping reload", target);
        return ok();
    }
    return restart_chat_engine(handle, running->model_id, *model);
}

Result<void> apply_local_runtime_device(const std::shared_ptr<ChatEngineHandle>& handle,
                                        EmbeddingEngineHandle& embedding, Database& database)
{
    auto device = load_runtime_device_setting(database);
    const bool changed = handle->set_chat_runtime_device(device);
    set_embedding_runtime_device(embedding, device);
    if (!changed)
        return ok();

    {
        std::lock_guard start(embedding.start_gate());
        stop_embedding_engine(embedding);
    }

    std::lock_guard load(handle->load_lock());
    auto running = handle->running_server_snapshot();
    if (!running)
        return ok();
    auto model = OSTREL_TRY(running_model_on_disk(*handle, *running, "reload_for_runtime_device"));
    if (!model)
        return ok();
    return restart_chat_engine(handle, running->model_id, *model);
}

} // namespace ostrel::engine
