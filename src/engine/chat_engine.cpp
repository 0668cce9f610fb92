/*
 * Keeps the chat server's process, the record of the model it serves and the reported status, and
 * hands them between threads as copies or by moving ownership. `supersede_server` empties the
 * server slots and advances the generation; `install_server` and `discard_exited_server` act only
 * while the caller's generation is still current, so a late caller cannot overwrite newer state.
 * Processes are killed and events emitted after the mutexes are released. A process that ends by
 * itself shows first in the sidecar's `exited` flag, which is read apart from the stored status.
 * The settings have slots of their own, which `apply_engine_settings` fills from the database.
 */
#include "engine/chat_engine.hpp"

#include "engine/chat_engine_settings.hpp"
#include "shell/app.hpp"
#include "util/log.hpp"

namespace ostrel::engine {

namespace {

constexpr const char* kLabel = "chat-engine";

} // namespace

std::string_view engine_health_name(EngineHealth health)
{
    // There is no `default` case, so a compiler can warn when a new enumerator lacks a name.
    switch (health) {
    case EngineHealth::Stopped: return "stopped";
    case EngineHealth::Starting: return "starting";
    case EngineHealth::Ready: return "ready";
    case EngineHealth::Unhealthy: return "unhealthy";
    }
    return "stopped";
}

nlohmann::ordered_json engine_status_event(const EngineStatus& status)
{
    nlohmann::ordered_json event;
    event["role"] = "chat";
    event["health"] = engine_health_name(status.health);
    if (status.model)
        event["model"] = *status.model;
    if (status.error)
        event["error"] = *status.error;
    return event;
}

ChatEngineHandle::ChatEngineHandle(App& app, ChatEngineTimings timings, platform::SystemMemoryQuery memory)
    : m_app(app), m_timings(std::move(timings)), m_memory(std::move(memory)), m_last_used(std::chrono::steady_clock::now())
{
}

ChatEngineHandle::~ChatEngineHandle()
{
    // The process is taken out under the lock and killed after it is released, so the mutex is not
    // held during the kill. Unlike an unload, this emits no status event.
    std::unique_ptr<SidecarProcess> sidecar;
    {
        std::lock_guard lock(m_state_mutex);
        sidecar = std::move(m_sidecar);
    }
    if (sidecar)
        kill_sidecar(std::move(sidecar), kLabel);
}

void ChatEngineHandle::set_engine_status(EngineHealth health, std::optional<std::string> model,
                                         std::optional<std::string> error)
{
    EngineStatus stored;
    {
        std::lock_guard lock(m_status_mutex);
        // After starting with model "a", a call with unhealthy, no model and error "x" stores "a"
        // and "x"; ready without a model then keeps "a" and clears the error.
        if (health == EngineHealth::Stopped)
            model.reset();
        else if (!model)
            model = m_status.model;
        if (health != EngineHealth::Unhealthy)
            error.reset();
        m_status = EngineStatus{std::move(model), std::move(error), health};
        // Copied under the lock, so the event carries what this call stored even if another thread
        // changes the status before the emit.
        stored = m_status;
    }
    if (health == EngineHealth::Starting || health == EngineHealth::Ready)
        touch_last_used(); // a freshly started or loaded model gets a whole idle period
    m_app.emit(std::string(kEngineStatusEvent), engine_status_event(stored));
}

EngineStatus ChatEngineHandle::engine_status_snapshot() const
{
    std::lock_guard lock(m_status_mutex);
    return m_status;
}

EngineHealth ChatEngineHandle::current_engine_health() const
{
    // The snapshot releases the status mutex before the state mutex is taken, so the two are never
    // held together. An ended process changes only the answer here, not the stored status, and
    // emits nothing.
    auto health = engine_status_snapshot().health;
    std::lock_guard lock(m_state_mutex);
    if (m_sidecar && m_sidecar->exited->load())
        return EngineHealth::Unhealthy;
    return health;
}

void ChatEngineHandle::unload_chat_engine()
{
    // Superseding comes first and happens even without a server, because the advanced generation
    // is what makes a load still starting fail its install.
    if (auto sidecar = supersede_server())
        kill_sidecar(std::move(sidecar), kLabel);
    set_engine_status(EngineHealth::Stopped, std::nullopt, std::nullopt);
}

std::optional<RunningChatModel> ChatEngineHandle::running_server_snapshot() const
{
    std::lock_guard lock(m_state_mutex);
    return m_running;
}

std::optional<std::uint32_t> ChatEngineHandle::running_context_size() const
{
    std::lock_guard lock(m_state_mutex);
    if (!m_running)
        return std::nullopt;
    return m_running->n_ctx;
}

std::optional<SidecarEndpoint> ChatEngineHandle::chat_server_base_url() const
{
    std::lock_guard lock(m_state_mutex);
    if (!m_sidecar)
        return std::nullopt;
    return sidecar_endpoint(*m_sidecar);
}

models::ReasoningRoundtrip ChatEngineHandle::running_model_reasoning_roundtrip() const
{
    std::optional<std::string> architecture;
    {
        // Only the architecture is copied out, so the catalogue lookup runs without the lock.
        std::lock_guard lock(m_state_mutex);
        if (m_running)
            architecture = m_running->architecture;
    }
    if (!architecture)
        return models::ReasoningRoundtrip::Strip;
    return models::reasoning_roundtrip_for(models::builtin_catalogue(), *architecture);
}

Result<std::vector<InstalledModel>> ChatEngineHandle::installed_chat_models() const
{
    auto folder = OSTREL_TRY(models_dir(m_app));
    std::vector<InstalledModel> chat;
    for (auto& model : models::list_installed_models(folder))
        if (model.metadata.role == models::ModelRole::Chat)
            chat.push_back(std::move(model));
    return chat;
}

void ChatEngineHandle::set_context_setting(ContextWindowSetting setting)
{
    std::lock_guard lock(m_context_mutex);
    m_context_setting = std::move(setting);
}

ContextWindowSetting ChatEngineHandle::context_setting() const
{
    std::lock_guard lock(m_context_mutex);
    return m_context_setting;
}

void ChatEngineHandle::set_preferred_chat_model(std::optional<std::string> model_id)
{
    std::lock_guard lock(m_preferred_mutex);
    m_preferred_chat_model = std::move(model_id);
}

std::optional<std::string> ChatEngineHandle::preferred_chat_model() const
{
    std::lock_guard lock(m_preferred_mutex);
    return m_preferred_chat_model;
}

void ChatEngineHandle::set_idle_limit(std::optional<std::chrono::milliseconds> limit)
{
    std::lock_guard lock(m_idle_mutex);
    m_idle_limit = limit;
}

std::optional<std::chrono::milliseconds> ChatEngineHandle::idle_limit() const
{
    std::lock_guard lock(m_idle_mutex);
    return m_idle_limit;
}

bool ChatEngineHandle::set_chat_runtime_device(RuntimeDevice device)
{
    std::lock_guard lock(m_device_mutex);
    // Must run before `device` is moved from. The new device is stored even when the flags are
    // equal, so false does not mean that the stored device stayed the same.
    bool changed = device_arguments(m_runtime_device) != device_arguments(device);
    m_runtime_device = std::move(device);
    return changed;
}

RuntimeDevice ChatEngineHandle::runtime_device() const
{
    std::lock_guard lock(m_device_mutex);
    return m_runtime_device;
}

bool ChatEngineHandle::apply_engine_settings(Database& database)
{
    // Each setter takes its own mutex, so the four values do not change as one: a reader in
    // between can see some new and some old.
    set_context_setting(read_context_window_setting(database));
    set_preferred_chat_model(read_local_chat_model(database));
    set_idle_limit(read_idle_unload_setting(database));
    return set_chat_runtime_device(load_runtime_device_setting(database));
}

std::chrono::steady_clock::time_point ChatEngineHandle::last_used() const
{
    std::lock_guard lock(m_last_used_mutex);
    return m_last_used;
}

void ChatEngineHandle::touch_last_used()
{
    std::lock_guard lock(m_last_used_mutex);
    m_last_used = std::chrono::steady_clock::now();
}

std::optional<RunningChatModel> ChatEngineHandle::reusable_server(std::string_view model_id) const
{
    std::lock_guard lock(m_state_mutex);
    // Both slots and the exit flag are checked under one hold of the lock, so the model returned
    // belongs to the process that was checked.
    if (m_running && m_sidecar && m_running->model_id == model_id && !m_sidecar->exited->load())
        return m_running;
    return std::nullopt;
}

std::unique_ptr<SidecarProcess> ChatEngineHandle::supersede_server(std::uint64_t* generation)
{
    std::unique_ptr<SidecarProcess> taken;
    {
        std::lock_guard lock(m_state_mutex);
        // `fetch_add` gives the previous value, so going from 4 to 5 yields 5 here. Advancing and
        // emptying the slots share one hold of the lock; otherwise an install could slip in
        // between.
        auto advanced = m_load_generation.fetch_add(1) + 1;
        if (generation)
            *generation = advanced;
        m_running.reset();
        taken = std::move(m_sidecar);
    }
    m_superseded.notify_all();
    return taken;
}

bool ChatEngineHandle::wait_for_supersede(std::uint64_t generation, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(m_state_mutex);
    // The condition is tested before the first wait, so a generation that has already moved on
    // gives true at once. It changes under this same mutex, so a wake-up cannot be lost between
    // test and sleep.
    return m_superseded.wait_for(lock, limit, [&] { return m_load_generation.load() != generation; });
}

bool ChatEngineHandle::install_server(std::uint64_t generation, std::unique_ptr<SidecarProcess>& sidecar,
                                      RunningChatModel running)
{
    std::lock_guard lock(m_state_mutex);
    // The generation advances under this mutex, so the comparison still holds during the
    // assignments below. A load that noted 5 is refused once an unload has made it 6; `sidecar` is
    // then not moved from, and the caller must dispose of the process.
    if (m_load_generation.load() != generation)
        return false;
    m_sidecar = std::move(sidecar);
    m_running = std::move(running);
    return true;
}

std::optional<ExitedServer> ChatEngineHandle::exited_server() const
{
    std::lock_guard lock(m_state_mutex);
    if (!m_sidecar || !m_sidecar->exited->load())
        return std::nullopt;
    return ExitedServer{recent_output_snapshot(*m_sidecar), m_sidecar->memory_estimate_gb};
}

bool ChatEngineHandle::discard_exited_server(std::uint64_t generation)
{
    // Declared outside the locked block, so the record is destroyed after the mutex is released.
    std::unique_ptr<SidecarProcess> discarded;
    {
        std::lock_guard lock(m_state_mutex);
        if (m_load_generation.load() != generation)
            return false;
        discarded = std::move(m_sidecar);
        m_running.reset();
    }
    return true; // the process has ended: the record goes without a kill
}

EngineUseGuard::EngineUseGuard(std::shared_ptr<ChatEngineHandle> handle) : m_handle(std::move(handle))
{
    // `handle` must not be null, as it is used here unchecked.
    m_handle->m_in_flight.fetch_add(1);
}

EngineUseGuard::~EngineUseGuard()
{
    if (!m_handle)
        return; // moved from
    // The time is refreshed before the count drops. In the other order, a thread could see no
    // requests in flight together with an old time and take the engine for idle.
    m_handle->touch_last_used();
    m_handle->m_in_flight.fetch_sub(1);
}

std::shared_ptr<ChatEngineHandle> new_chat_engine_handle(App& app) { return std::make_shared<ChatEngineHandle>(app); }

ChatEngineHandle::FinalLoadFailure ChatEngineHandle::last_final_load_failure() const
{
    std::lock_guard lock(m_failure_mutex);
    return m_final_failure;
}

void ChatEngineHandle::note_final_load_failure(std::string model_id, std::string message)
{
    std::lock_guard lock(m_failure_mutex);
    // The number grows with each failure, the first getting 1, so a caller that noted an earlier
    // number can tell a new failure even when model and message are the same.
    m_final_failure = {m_final_failure.number + 1, std::move(model_id), std::move(message)};
}

} // namespace ostrel::engine
