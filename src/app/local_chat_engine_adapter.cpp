/*
 * Presents the shared chat engine handle through the interface the local provider calls, mostly by
 * forwarding and by converting engine types to provider types. Loading a model is the exception: a
 * stoppable request hands the load to a blocking worker and waits on state shared with it. The
 * adapter keeps shared ownership of the handle, and so does the worker while it loads.
 */
#include "app/local_chat_engine_adapter.hpp"

#include <condition_variable>
#include <mutex>
#include <optional>

#include "engine/chat_supervision.hpp"
#include "engine/installed_model.hpp"
#include "shell/app.hpp"

namespace ostrel {

namespace {

providers::ServedModel served(const engine::RunningChatModel& running)
{
    // The values are matched by position, so they must stay in the order ServedModel expects.
    return {running.model_id, running.architecture, running.n_ctx, running.param_billions, running.active_param_billions};
}

// Keeps its guard exactly as long as it lives, so a caller ends its use of the engine by dropping
// the pointer it got from use().
class Use final : public providers::EngineUse {
public:
    explicit Use(std::shared_ptr<engine::ChatEngineHandle> handle) : m_guard(std::move(handle)) {}

private:
    engine::EngineUseGuard m_guard;
};

class ChatEngineAdapter final : public providers::LocalChatEngine {
public:
    explicit ChatEngineAdapter(std::shared_ptr<engine::ChatEngineHandle> handle) : m_handle(std::move(handle)) {}

    // The load belongs to the engine, not to the caller: other requests may be waiting for the same
    // model, and a model half started cannot be handed to anybody. So a Stop ends the caller's wait
    // at once and the load goes on in the background; the model is then ready for the next request.
    Result<providers::ServedModel> ensure_chat_model_loaded(const std::string& model_id, std::stop_token stop) override
    {
        // A token that can never be stopped needs no worker: the load runs on the caller's thread.
        if (!stop.stop_possible())
            return served(OSTREL_TRY(engine::ensure_chat_model_loaded(m_handle, model_id)));
        struct Waiting {
            std::mutex mutex;
            // The `_any` variant is the one whose wait accepts a stop token.
            std::condition_variable_any done;
            std::optional<Result<engine::RunningChatModel>> outcome;
        };
        // Owned jointly, because after a stop the caller returns while the worker has yet to lock
        // the mutex and store the outcome. Locals of this call would be gone by then.
        auto waiting = std::make_shared<Waiting>();
        m_handle->app().runtime().spawn_blocking([handle = m_handle, model_id, waiting] {
            auto loaded = engine::ensure_chat_model_loaded(handle, model_id);
            // Locked only after the load. A stopped wait must reacquire this mutex before it can
            // return, so holding it during the load would delay the stop until the load ended.
            std::lock_guard lock(waiting->mutex);
            waiting->outcome = std::move(loaded);
            waiting->done.notify_all();
        });
        std::unique_lock lock(waiting->mutex);
        // The wait returns the predicate's value, so an outcome that is already present wins over
        // a stop, and a worker that finished before the wait began is not missed.
        if (!waiting->done.wait(lock, stop, [&] { return waiting->outcome.has_value(); }))
            return fail("The request was stopped while the model '", model_id, "' was loading.");
        return served(OSTREL_TRY(std::move(*waiting->outcome)));
    }
    std::optional<providers::ServedModel> running_model() override
    {
        auto running = m_handle->running_server_snapshot();
        if (!running)
            return std::nullopt;
        return served(*running);
    }
    std::optional<providers::ChatServerEndpoint> chat_server_endpoint() override
    {
        auto endpoint = m_handle->chat_server_base_url();
        if (!endpoint)
            return std::nullopt;
        return providers::ChatServerEndpoint{endpoint->base_url, endpoint->api_key};
    }
    std::optional<std::string> preferred_chat_model() override { return m_handle->preferred_chat_model(); }
    Result<std::filesystem::path> models_dir() override { return engine::models_dir(m_handle->app()); }
    void apply_engine_settings(Database& db) override { (void)m_handle->apply_engine_settings(db); }
    std::unique_ptr<providers::EngineUse> use() override { return std::make_unique<Use>(m_handle); }

private:
    std::shared_ptr<engine::ChatEngineHandle> m_handle;
};

} // namespace

std::shared_ptr<providers::LocalChatEngine> local_chat_engine_for(std::shared_ptr<engine::ChatEngineHandle> handle)
{
    return std::make_shared<ChatEngineAdapter>(std::move(handle));
}

} // namespace ostrel
