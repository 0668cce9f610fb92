#pragma once

// An App of the test's own for the engine tests: its data folder (with the models folder) in a
// temporary folder, the build's llama-server as the sidecar program, and a wait helper.

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "engine/sidecar_program.hpp"
#include "platform/child_process.hpp"
#include "runtime/main_loop.hpp"
#include "shell/app.hpp"
#include "support/temp_dir.hpp"
#include "support/tiny_model.hpp"

namespace ostrel::testing {

class EngineTest : public ::testing::Test {
protected:
    EngineTest()
        : m_app(std::make_unique<QueueMainLoop>(), AppPaths{m_home / "data", m_home / "config", ""}, {},
                m_home.path())
    {
        std::filesystem::create_directories(m_home / "data");
    }
    // No server outlives its test, and no watcher of one is still logging when the test program's
    // statics go.
    ~EngineTest() override { platform::kill_all_children(); }

    // The App, with the build's llama-server (on one thread) as its sidecar program unless
    // `use_program` named another one first.
    App& app()
    {
        use_program(llama_server_binary());
        return m_app;
    }
    void use_program(const std::filesystem::path& program)
    {
        m_app.services().manage(std::make_shared<engine::SidecarProgram>(
            engine::SidecarProgram{program, {"--threads", "1"}}));
    }
    std::filesystem::path data_dir() { return m_home / "data"; }
    std::filesystem::path models_dir() { return m_home / "data" / "models"; }
    const TempDir& home() { return m_home; }

    // Polls `condition` every 20 ms for up to `limit`; true once it held.
    template <class Condition>
    static bool eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(60))
    {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return condition();
    }

private:
    TempDir m_home;
    App m_app;
};

} // namespace ostrel::testing
