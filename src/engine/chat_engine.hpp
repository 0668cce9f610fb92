#pragma once

// The local chat engine's one shared handle: the running chat server (a llama-server sidecar) and
// the model it serves, the settings the next load uses, the status the page shows, and the
// bookkeeping that lets an unload supersede a load and an idle model be unloaded.
//
// Locks: `load_lock` (one permit) serialises loads, restarts, recovery and the idle check and is
// held across their waits (a whole server start); every other field has a mutex of its own, taken
// briefly, never two at once and never across a wait. `load_generation` grows by one, under the
// `state` mutex, whenever the running server is replaced or removed: a load notes it when it
// begins and installs its server only when it is unchanged, so an unload (which never waits for
// `load_lock`) supersedes a load still starting. `in_flight` counts the requests the server is
// serving (`EngineUseGuard`).
//
// Status: stopped -> starting (a load begins) -> ready (installed) or unhealthy (refused, failed,
// died); any -> stopped (unload). Every change emits "local-engine:status", after the status mutex
// is released.
//
// The operations that load block their thread for as long as a server start takes: call them from
// a task of the runtime, never from the window's thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/installed_model.hpp"
#include "engine/runtime_device.hpp"
#include "engine/sidecar.hpp"
#include "models/curated_catalogue.hpp"
#include "platform/system_memory.hpp"
#include "util/result.hpp"

namespace ostrel {

class App;
class Database;

namespace engine {

inline constexpr std::string_view kEngineStatusEvent = "local-engine:status";

enum class EngineHealth : std::uint8_t { Stopped, Starting, Ready, Unhealthy };

// "stopped", "starting", "ready", "unhealthy".
std::string_view engine_health_name(EngineHealth health);

struct EngineStatus {
    std::optional<std::string> model;
    std::optional<std::string> error;
    EngineHealth health = EngineHealth::Stopped;

    bool operator==(const EngineStatus&) const = default;
};

// The event's payload: {"role": "chat", "health", "model" (left out when none), "error" (left out
// when none)}.
nlohmann::ordered_json engine_status_event(const EngineStatus& status);

// The model a running chat server serves.
struct RunningChatModel {
    std::string model_id;
    std::string display_name;
    std::string base_url; // "http://127.0.0.1:<port>"
    std::optional<std::string> architecture; // from the GGUF header; none when it was unreadable
    std::optional<float> param_billions;
    std::optional<float> active_param_billions;
    std::uint32_t n_ctx = 0; // the context the server enforces

    bool operator==(const RunningChatModel&) const = default;
};

// "auto", or the manual value exactly as stored (not trimmed).
using ContextWindowSetting = std::string;

// The supervision's clock. The program uses these values; tests shorten them.
struct ChatEngineTimings {
    std::chrono::milliseconds death_check{500};
    std::vector<std::chrono::milliseconds> recovery_delays{std::chrono::milliseconds(250), std::chrono::seconds(1),
                                                           std::chrono::seconds(5)};
    std::chrono::milliseconds idle_check{std::chrono::seconds(60)};
    std::chrono::milliseconds health_limit{kSidecarHealthLimit}; // of each start
};

// What the supervision needs of a server whose process has ended.
struct ExitedServer {
    std::vector<std::string> recent_output;
    std::optional<float> memory_estimate_gb;
};

class ChatEngineHandle : public std::enable_shared_from_this<ChatEngineHandle> {
public:
    explicit ChatEngineHandle(App& app, ChatEngineTimings timings = {},
                              platform::SystemMemoryQuery memory = platform::read_system_memory);
    ~ChatEngineHandle();
    ChatEngineHandle(const ChatEngineHandle&) = delete;
    ChatEngineHandle& operator=(const ChatEngineHandle&) = delete;

    App& app() const { return m_app; }
    const ChatEngineTimings& timings() const { return m_timings; }
    Result<platform::SystemMemory> system_memory() const { return m_memory(); }

    // Held by a load, a restart and recovery for their whole run; the idle check only tries it.
    std::mutex& load_lock() { return m_load_lock; }

    // --- Status
    // Stopped drops the model; starting, ready and unhealthy keep the current model when none is
    // given. The error is kept for unhealthy only. Starting and ready refresh `last_used`.
    void set_engine_status(EngineHealth health, std::optional<std::string> model, std::optional<std::string> error);
    EngineStatus engine_status_snapshot() const;
    // The status health, but unhealthy at once when the server's process has ended.
    EngineHealth current_engine_health() const;

    // Stops the server if one runs (superseding any load still starting) and reports stopped,
    // also when nothing ran.
    void unload_chat_engine();

    // --- The running server
    std::optional<RunningChatModel> running_server_snapshot() const;
    std::optional<std::uint32_t> running_context_size() const;
    // The base URL and the key of the server, when one is present.
    std::optional<SidecarEndpoint> chat_server_base_url() const;
    // The round trip of the running model's architecture in the curated catalogue; strip without a
    // model, an architecture or an entry.
    models::ReasoningRoundtrip running_model_reasoning_roundtrip() const;
    // The installed models whose role is chat, in listing order. Fails when the models folder
    // cannot be told.
    Result<std::vector<InstalledModel>> installed_chat_models() const;

    // --- Settings the next load uses
    void set_context_setting(ContextWindowSetting setting);
    ContextWindowSetting context_setting() const;
    void set_preferred_chat_model(std::optional<std::string> model_id);
    std::optional<std::string> preferred_chat_model() const;
    // None: never unload.
    void set_idle_limit(std::optional<std::chrono::milliseconds> limit);
    std::optional<std::chrono::milliseconds> idle_limit() const;
    // True when the device flags of the new device differ from those of the old one.
    bool set_chat_runtime_device(RuntimeDevice device);
    RuntimeDevice runtime_device() const;
    // Loads the context setting, the preferred model, the idle limit and the runtime device from
    // the settings table; the result is that of `set_chat_runtime_device`.
    bool apply_engine_settings(Database& database);

    // --- Starts that failed for good (another attempt on the same file would end the same way,
    // only as late again): numbered, so that a load that waited for the load lock behind one of
    // the same model takes its answer instead of starting the server once more.
    struct FinalLoadFailure {
        std::uint64_t number = 0; // 0: none yet
        std::string model_id;
        std::string message;
    };
    FinalLoadFailure last_final_load_failure() const;
    void note_final_load_failure(std::string model_id, std::string message);

    // --- Bookkeeping
    std::uint64_t load_generation() const { return m_load_generation.load(); }
    std::uint64_t in_flight() const { return m_in_flight.load(); }
    std::chrono::steady_clock::time_point last_used() const;
    void touch_last_used();

    // --- The state slots, for the load and the supervision
    // The running model when its server is present, serves `model_id` and has not ended.
    std::optional<RunningChatModel> reusable_server(std::string_view model_id) const;
    // Advances the generation, empties both slots and gives the server taken out (to be killed
    // by the caller, outside the lock). Returns the new generation through `generation`.
    std::unique_ptr<SidecarProcess> supersede_server(std::uint64_t* generation = nullptr);
    // Installs the server when the generation still equals `generation`; otherwise leaves
    // `sidecar` with the caller and gives false.
    bool install_server(std::uint64_t generation, std::unique_ptr<SidecarProcess>& sidecar, RunningChatModel running);
    // The output and estimate of a present server whose process has ended, or none.
    std::optional<ExitedServer> exited_server() const;
    // Empties both slots of a dead server when the generation still equals `generation`.
    bool discard_exited_server(std::uint64_t generation);
    // Waits up to `limit` for the generation to move on from `generation`; true when it did. The
    // recovery's delays wait this way, so that an unload (the program's exit among them) ends them.
    bool wait_for_supersede(std::uint64_t generation, std::chrono::milliseconds limit) const;

private:
    friend class EngineUseGuard;

    App& m_app;
    ChatEngineTimings m_timings;
    platform::SystemMemoryQuery m_memory;
    std::mutex m_load_lock;

    mutable std::mutex m_state_mutex;
    mutable std::condition_variable m_superseded;
    std::unique_ptr<SidecarProcess> m_sidecar;
    std::optional<RunningChatModel> m_running;

    mutable std::mutex m_failure_mutex;
    FinalLoadFailure m_final_failure;

    mutable std::mutex m_context_mutex;
    ContextWindowSetting m_context_setting = "auto";
    mutable std::mutex m_preferred_mutex;
    std::optional<std::string> m_preferred_chat_model;
    mutable std::mutex m_device_mutex;
    RuntimeDevice m_runtime_device = RuntimeDeviceCpu{};
    std::atomic<std::uint64_t> m_load_generation{0};
    mutable std::mutex m_status_mutex;
    EngineStatus m_status;
    mutable std::mutex m_idle_mutex;
    std::optional<std::chrono::milliseconds> m_idle_limit = std::chrono::minutes(30);
    mutable std::mutex m_last_used_mutex;
    std::chrono::steady_clock::time_point m_last_used;
    std::atomic<std::uint64_t> m_in_flight{0};
};

// Held by every request to the chat server for its whole duration: the server is in use, so the
// idle unload leaves it alone. Its end (on every path) sets `last_used` to now, then counts the
// request out.
class EngineUseGuard {
public:
    explicit EngineUseGuard(std::shared_ptr<ChatEngineHandle> handle);
    ~EngineUseGuard();
    EngineUseGuard(EngineUseGuard&& other) noexcept = default;
    EngineUseGuard& operator=(EngineUseGuard&&) = delete;
    EngineUseGuard(const EngineUseGuard&) = delete;
    EngineUseGuard& operator=(const EngineUseGuard&) = delete;

private:
    std::shared_ptr<ChatEngineHandle> m_handle;
};

std::shared_ptr<ChatEngineHandle> new_chat_engine_handle(App& app);

} // namespace engine
} // namespace ostrel
