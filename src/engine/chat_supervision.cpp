/*
 * Brings chat models up, replaces them, revives them after a crash and lets them go when idle.
 * Control arrives by two routes: callers that block on a load, and timer callbacks that look at
 * the server and hand long work to the blocking pool. What the routes share lives in the handle,
 * whose load lock orders the loads and whose generation number tells a late callback that its
 * server has been replaced. A watch or recovery that finds the number changed withdraws and leaves
 * the status to whoever changed it.
 */
#include "engine/chat_supervision.hpp"

#include "engine/llama_server.hpp"
#include "shell/app.hpp"
#include "util/log.hpp"

namespace ostrel::engine {

namespace {

auto logger() { return log::get("ostrel_lib::engine::llama_server"); }

constexpr const char* kLabel = "chat-engine";

std::string join(const std::vector<std::string>& lines, std::string_view separator)
{
    std::string joined;
    for (const auto& line : lines) {
        // Tests the text built so far, not the position, so empty lines at the front add no
        // separator: "", "a", "b" joined with " | " give "a | b".
        if (!joined.empty())
            joined += separator;
        joined += line;
    }
    return joined;
}

Result<InstalledModel> find_chat_model(App& app, std::string_view model_id)
{
    auto folder = OSTREL_TRY(models_dir(app));
    auto model = find_installed_model(folder, model_id);
    if (!model)
        return fail("model '", model_id, "' is not downloaded — open Settings → Models");
    if (model->metadata.role != models::ModelRole::Chat)
        return fail("model '", model_id, "' is not a chat model");
    return std::move(*model);
}

// Reports starting, stops whatever server runs and loads `model`. The caller holds `load_lock`.
LoadResult replace_and_load(const std::shared_ptr<ChatEngineHandle>& handle, const InstalledModel& model)
{
    handle->set_engine_status(EngineHealth::Starting, model.metadata.id, std::nullopt);
    if (auto old = handle->supersede_server())
        kill_sidecar(std::move(old), kLabel); // before the new one starts
    return load_chat_model(handle, model);
}

// What one chain of timer callbacks carries. The generation stays the one the watched load had, so
// a different number in the handle means this watch is out of date. The shared handle keeps the
// engine alive while a callback is pending.
struct Supervision {
    std::shared_ptr<ChatEngineHandle> handle;
    std::string model_id;
    std::uint64_t generation = 0;
};

void watch(const std::shared_ptr<Supervision>& supervision);

// The recovery phase after a death that was not for want of memory, on the blocking pool.
void recover(const std::shared_ptr<Supervision>& supervision)
{
    const auto& handle = supervision->handle;
    const auto& model_id = supervision->model_id;
    std::lock_guard load(handle->load_lock());
    // Compared only once the lock is held: the wait for it can last a whole load, and that load
    // may have put a new server in place.
    if (handle->load_generation() != supervision->generation)
        return; // somebody loaded or unloaded meanwhile

    auto folder = models_dir(handle->app());
    if (!folder) {
        logger()->error("[chat-engine] recovery cannot resolve models dir: {}", folder.error().message());
        return;
    }
    auto model = find_installed_model(*folder, model_id);
    if (!model) {
        logger()->error("[chat-engine] recovery: model '{}' no longer on disk", model_id);
        return;
    }
    // Receives the generation this recovery goes by from here on; the comparisons below are with
    // it, not with the number the watch began with.
    std::uint64_t noted = 0;
    (void)handle->supersede_server(&noted); // the dead server's record; its process has ended

    std::optional<std::string> last_error;
    int attempt = 0;
    // Each delay comes before its attempt, and the length of the list limits the attempts: three
    // delays allow at most three loads. The load lock is held throughout, so other loads queue
    // behind the waits, while an unload, which does not take it, can end a wait early.
    for (auto delay : handle->timings().recovery_delays) {
        ++attempt;
        if (handle->wait_for_supersede(noted, delay) || handle->load_generation() != noted) {
            logger()->info("[chat-engine] recovery for '{}' superseded — aborting", model_id);
            return;
        }
        auto loaded = load_chat_model(handle, *model);
        if (loaded) {
            logger()->info("[chat-engine] recovered '{}' on attempt {}", model_id, attempt);
            return;
        }
        logger()->warn("[chat-engine] recovery attempt {} failed: {}", attempt, loaded.error().message);
        last_error = loaded.error().message;
        if (loaded.error().is_final())
            break; // another attempt would fail the same way
    }
    // An unload during the last attempt owns the status now.
    if (handle->load_generation() != noted) {
        logger()->info("[chat-engine] recovery for '{}' superseded — aborting", model_id);
        return;
    }
    auto message = str_cat("The local model '", model_id, "' crashed and could not be restarted.");
    if (last_error)
        message += str_cat(" ", *last_error);
    handle->set_engine_status(EngineHealth::Unhealthy, model_id, std::move(message));
}

// One look at the server, on a worker thread.
void check(const std::shared_ptr<Supervision>& supervision)
{
    const auto& handle = supervision->handle;
    const auto& model_id = supervision->model_id;
    if (handle->load_generation() != supervision->generation)
        return; // a newer load, a restart, an unload or a recovery took over
    // Without a death to report the next look is booked. Each look books at most one successor, so
    // returning without a call to `watch` ends the chain.
    auto exited = handle->exited_server();
    if (!exited) {
        watch(supervision);
        return;
    }
    if (classify_sidecar_failure(exited->recent_output) == SidecarFailureKind::OutOfMemory) {
        logger()->error("[chat-engine] sidecar for '{}' died (OutOfMemory); not recovering; last output: {}", model_id,
                        join(exited->recent_output, " | "));
        // The result decides who may set the status: a newer load can come in after the generation
        // test at the top, and then its status must stand.
        if (handle->discard_exited_server(supervision->generation))
            handle->set_engine_status(EngineHealth::Unhealthy, model_id, runtime_failure_message(exited->memory_estimate_gb));
        else
            logger()->info("[chat-engine] death of '{}' superseded by a newer load; not reporting", model_id);
        return;
    }
    logger()->warn("[chat-engine] sidecar for '{}' died — recovering", model_id);
    // No message yet; the text for the user follows only if recovery gives up.
    handle->set_engine_status(EngineHealth::Unhealthy, model_id, std::nullopt);
    handle->app().runtime().spawn_blocking([supervision] { recover(supervision); });
}

void watch(const std::shared_ptr<Supervision>& supervision)
{
    supervision->handle->app().runtime().after(supervision->handle->timings().death_check,
                                               [supervision] { check(supervision); });
}

} // namespace

Result<RunningChatModel> ensure_chat_model_loaded(const std::shared_ptr<ChatEngineHandle>& handle,
                                                  std::string_view model_id)
{
    // Read before waiting for the lock, so that a failure during the wait shows as a higher
    // number. Say it is 4 here: if another caller's load of the same model fails for good
    // meanwhile, it is 5 under the lock, and that message is returned without a second start. A
    // failure from before this call leaves it at 4 and does not prevent a fresh try.
    const std::uint64_t failures_before = handle->last_final_load_failure().number;
    std::lock_guard load(handle->load_lock());
    if (auto running = handle->reusable_server(model_id))
        return std::move(*running);
    // A start of the same model ended for good while this load waited (a warm-up, another
    // request): starting it again would hold the engine as long once more.
    if (auto failed = handle->last_final_load_failure(); failed.number > failures_before && failed.model_id == model_id)
        return fail(std::move(failed.message));
    auto model = OSTREL_TRY(find_chat_model(handle->app(), model_id));
    auto loaded = replace_and_load(handle, model);
    if (!loaded) {
        // Noted while the lock is still held, so callers queued behind this load find it when
        // their turn comes.
        if (loaded.error().is_final())
            handle->note_final_load_failure(std::string(model_id), loaded.error().message);
        return fail(std::move(loaded).error().message);
    }
    return std::move(*loaded);
}

Result<RunningChatModel> ensure_chat_engine_for_model(const std::shared_ptr<ChatEngineHandle>& handle,
                                                      std::string_view model_id)
{
    return ensure_chat_model_loaded(handle, model_id);
}

Result<void> restart_chat_engine(const std::shared_ptr<ChatEngineHandle>& handle, std::string_view model_id,
                                 const InstalledModel& model)
{
    handle->set_engine_status(EngineHealth::Starting, std::string(model_id), std::nullopt);
    if (auto old = handle->supersede_server())
        kill_sidecar(std::move(old), kLabel);
    auto loaded = load_chat_model(handle, model);
    if (!loaded)
        return fail(std::move(loaded).error().message);
    return ok();
}

void start_chat_supervision(const std::shared_ptr<ChatEngineHandle>& handle, std::string model_id,
                            std::uint64_t generation)
{
    watch(std::make_shared<Supervision>(Supervision{handle, std::move(model_id), generation}));
}

void unload_if_idle(const std::shared_ptr<ChatEngineHandle>& handle)
{
    // Trying instead of waiting keeps the timer callback from standing behind a whole load; a
    // later period checks again.
    std::unique_lock load(handle->load_lock(), std::try_to_lock);
    if (!load.owns_lock())
        return; // a load, a restart or recovery is running: skip this check
    auto limit = handle->idle_limit();
    auto last_used = handle->last_used();
    auto in_flight = handle->in_flight();
    auto running = handle->running_server_snapshot();
    if (!running)
        return;
    auto idle = std::chrono::steady_clock::now() - last_used;
    // Without a limit the model stays. Reaching the limit is enough: with 10 minutes, 9:59 stays
    // and 10:00 unloads. An open request keeps the model however long ago it was last used.
    if (!limit || in_flight != 0 || idle < *limit)
        return;
    logger()->info("[chat-engine] '{}' idle for {} min; unloading to free memory", running->model_id,
                   std::chrono::duration_cast<std::chrono::minutes>(idle).count());
    // Still under the load lock, so no other load can replace the server between the snapshot and
    // this call.
    handle->unload_chat_engine();
}

TimerHandle start_idle_unload_task(const std::shared_ptr<ChatEngineHandle>& handle)
{
    auto period = handle->timings().idle_check;
    return handle->app().runtime().every(period, period, [handle] { unload_if_idle(handle); });
}

} // namespace ostrel::engine
