/*
 * Starts one real chat server on demand and reuses it while the same model is asked for. Loading,
 * reading the running model and reading the endpoint share the process handle, the model and the
 * load list under one mutex, while the use, flag and settings counters are atomics that need no
 * lock. Loading and asking for the endpoint first check that some use object is alive.
 */
#include "tiny_chat_engine.hpp"

#include <chrono>
#include <thread>

#include "models/installed_models.hpp"

namespace ostrel::testing {

// Counts itself in for its lifetime. It keeps a reference to the engine's counter, so it must be
// destroyed before the engine.
class TinyChatEngine::Use final : public providers::EngineUse {
public:
    explicit Use(std::atomic<int>& uses) : m_uses(uses) { ++m_uses; }
    ~Use() override { --m_uses; }

private:
    std::atomic<int>& m_uses;
};

TinyChatEngine::~TinyChatEngine()
{
    if (!m_sidecar)
        return;
    // The sidecar's watcher reports the end on its own thread; the test's App must outlive that
    // report, so the engine waits for it (bounded) before the fixture goes on to destroy the App.
    const auto exited = m_sidecar->exited;
    // The move empties the member, which is why the exit flag was copied out first.
    engine::kill_sidecar(std::move(m_sidecar), "chat-engine");
    // At most 500 waits of 20 ms, about 10 seconds.
    for (int poll = 0; poll < 500 && !exited->load(); ++poll)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// The flag only ever falls: one step without a live use keeps it false for good.
void TinyChatEngine::note_step()
{
    if (m_uses == 0)
        m_always_in_use = false;
}

Result<providers::ServedModel> TinyChatEngine::ensure_chat_model_loaded(const std::string& model_id, std::stop_token stop)
{
    (void)stop;
    note_step();
    std::lock_guard lock(m_mutex);
    // Recorded before the outcome is known, so repeated and failed requests are listed too.
    m_loads.push_back(model_id);
    // A changed context takes no effect here; it needs a fresh start.
    if (m_running && m_running->model_id == model_id && m_sidecar)
        return *m_running;
    for (const auto& model : models::list_installed_models(m_models_dir)) {
        if (model.metadata.id != model_id || model.metadata.role != models::ModelRole::Chat)
            continue;
        if (m_sidecar)
            engine::kill_sidecar(std::move(m_sidecar), "chat-engine");
        // Cleared before the start, so a failed start leaves neither a model nor a process behind.
        m_running.reset();
        const std::vector<std::string> args = {"-m", model.gguf_path.string(), "-c", std::to_string(context),
                                               "--device", "none", "--jinja", "--no-webui", "--parallel", "1",
                                               // One thread: on a busy machine more of them mostly wait
                                               // for each other.
                                               "--threads", "1",
                                               // What the server is doing, for the tests of a stopped call.
                                               "--metrics"};
        auto sidecar = engine::spawn_sidecar(m_app, "chat-engine", args, std::nullopt);
        if (!sidecar)
            return fail("chat model failed to load: ", sidecar.error().message);
        m_sidecar = std::move(*sidecar);
        m_running = providers::ServedModel{model_id, architecture, context, model.metadata.param_billions,
                                           model.metadata.active_param_billions};
        return *m_running;
    }
    return fail("chat model '", model_id, "' is not installed");
}

std::optional<providers::ServedModel> TinyChatEngine::running_model()
{
    std::lock_guard lock(m_mutex);
    return m_running;
}

std::optional<providers::ChatServerEndpoint> TinyChatEngine::chat_server_endpoint()
{
    note_step();
    std::lock_guard lock(m_mutex);
    // The pretended loss hides just the endpoint; the process keeps running and the running model
    // is still reported.
    if (!m_sidecar || server_gone)
        return std::nullopt;
    const auto endpoint = engine::sidecar_endpoint(*m_sidecar);
    return providers::ChatServerEndpoint{endpoint.base_url, endpoint.api_key};
}

Result<std::filesystem::path> TinyChatEngine::models_dir()
{
    if (no_models_dir)
        return fail("Failed to get app_data_dir: no home");
    return m_models_dir;
}

void TinyChatEngine::apply_engine_settings(Database& db)
{
    (void)db;
    ++m_settings_applied;
}

std::unique_ptr<providers::EngineUse> TinyChatEngine::use() { return std::make_unique<Use>(m_uses); }

std::vector<std::string> TinyChatEngine::loads() const
{
    std::lock_guard lock(m_mutex);
    return m_loads;
}

} // namespace ostrel::testing
