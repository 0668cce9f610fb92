#include "app/local_chat_engine_adapter.hpp"

#include "engine/chat_supervision.hpp"
#include "engine/installed_model.hpp"

namespace ostrel {

namespace {

providers::ServedModel served(const engine::RunningChatModel& running)
{
    return {running.model_id, running.architecture, running.n_ctx, running.param_billions, running.active_param_billions};
}

class Use final : public providers::EngineUse {
public:
    explicit Use(std::shared_ptr<engine::ChatEngineHandle> handle) : m_guard(std::move(handle)) {}

private:
    engine::EngineUseGuard m_guard;
};

class ChatEngineAdapter final : public providers::LocalChatEngine {
public:
    explicit ChatEngineAdapter(std::shared_ptr<engine::ChatEngineHandle> handle) : m_handle(std::move(handle)) {}

    // A load cannot be cut short: the stop token is seen by the request that follows it.
    Result<providers::ServedModel> ensure_chat_model_loaded(const std::string& model_id, std::stop_token) override
    {
        return served(OSTREL_TRY(engine::ensure_chat_model_loaded(m_handle, model_id)));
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
