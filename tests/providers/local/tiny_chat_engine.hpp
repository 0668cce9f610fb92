#pragma once

// A chat engine for the provider's tests: the build's llama-server on the tiny model, started by
// the real process layer on the first load and shared by every test of the program, behind the
// provider's engine interface. It records what the provider asked of it (the loads, whether the
// engine was in use at each step, the applied settings) and can pretend its server went away.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/sidecar.hpp"
#include "providers/local/local_chat_engine.hpp"
#include "shell/app.hpp"

namespace ostrel::testing {

class TinyChatEngine final : public providers::LocalChatEngine {
public:
    // `models_dir` holds the installed models; `app` starts the sidecar.
    TinyChatEngine(App& app, std::filesystem::path models_dir) : m_app(app), m_models_dir(std::move(models_dir)) {}
    ~TinyChatEngine() override;

    Result<providers::ServedModel> ensure_chat_model_loaded(const std::string& model_id, std::stop_token stop) override;
    std::optional<providers::ServedModel> running_model() override;
    std::optional<providers::ChatServerEndpoint> chat_server_endpoint() override;
    std::optional<std::string> preferred_chat_model() override { return preferred; }
    Result<std::filesystem::path> models_dir() override;
    void apply_engine_settings(Database& db) override;
    std::unique_ptr<providers::EngineUse> use() override;

    // Set by tests.
    std::optional<std::string> preferred;
    std::string architecture = "llama"; // reported for the loaded model
    std::uint32_t context = 1024;       // the server's context, for a load after it is set
    std::atomic<bool> server_gone{false};
    std::atomic<bool> no_models_dir{false};

    // Seen by tests.
    std::vector<std::string> loads() const;
    int uses_in_flight() const { return m_uses; }
    bool in_use_at_every_step() const { return m_always_in_use; }
    int settings_applied() const { return m_settings_applied; }

private:
    class Use;
    void note_step();

    App& m_app;
    std::filesystem::path m_models_dir;
    mutable std::mutex m_mutex;
    std::unique_ptr<engine::SidecarProcess> m_sidecar;
    std::optional<providers::ServedModel> m_running;
    std::vector<std::string> m_loads;
    std::atomic<int> m_uses{0};
    std::atomic<bool> m_always_in_use{true};
    std::atomic<int> m_settings_applied{0};
};

} // namespace ostrel::testing
