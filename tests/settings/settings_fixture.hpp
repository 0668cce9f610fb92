#pragma once

// A real application data folder in a TempDir, with an in-process App whose dispatcher has the
// settings commands bound and the configuration handle registered, as start-up leaves them.

#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/dispatcher.hpp"
#include "commands/settings.hpp"
#include "settings/ostrel_config.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::testing {

struct Answer {
    bool ok = false;
    nlohmann::json value;
};

// Records the themes start-up and the commands set.
class RecordingWindow final : public WindowBackend {
public:
    Result<void> create_main_window() override { return ok(); }
    void focus_main_window() override {}
    void set_theme(WindowTheme theme) override
    {
        std::lock_guard lock(m_mutex);
        m_themes.push_back(theme);
    }
    std::vector<WindowTheme> themes() const
    {
        std::lock_guard lock(m_mutex);
        return m_themes;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<WindowTheme> m_themes;
};

class SettingsFixture : public ::testing::Test {
protected:
    SettingsFixture()
        : config(std::make_shared<OstrelConfig>(new_app_config(home.path() / "data")))
        , app(std::make_unique<QueueMainLoop>(), AppPaths{}, {}, std::filesystem::current_path())
    {
        std::filesystem::create_directories(config->app_data_dir());
        app.services().manage(config);
        CommandHandlers handlers;
        bind_settings_commands(handlers);
        dispatcher = std::make_unique<Dispatcher>(app, std::move(handlers));
    }

    // Sends one call through the dispatcher (from the test's thread, its main thread).
    std::future<Answer> send(const std::string& name, nlohmann::json args = nlohmann::json::object())
    {
        auto promise = std::make_shared<std::promise<Answer>>();
        auto future = promise->get_future();
        Invocation invocation;
        invocation.name = name;
        invocation.payload = nlohmann::ordered_json(std::move(args));
        invocation.responder = std::make_shared<Responder>([promise](bool ok, const nlohmann::ordered_json& value) {
            promise->set_value({ok, nlohmann::json(value)});
        });
        dispatcher->handle(std::move(invocation));
        return future;
    }

    // One call, waited for.
    Answer call(const std::string& name, nlohmann::json args = nlohmann::json::object())
    {
        return send(name, std::move(args)).get();
    }

    // The call's answer, failing the test when it was refused.
    nlohmann::json answer(const std::string& name, nlohmann::json args = nlohmann::json::object())
    {
        auto result = call(name, std::move(args));
        EXPECT_TRUE(result.ok) << name << ": " << result.value.dump();
        return result.value;
    }

    std::filesystem::path settings_path() const { return config->settings_path(); }
    std::filesystem::path backup_path() const { return config->settings_backup_path(); }
    std::string settings_text() const { return read_text(settings_path()); }
    void write_settings(const std::string& text) const { home.write("data/settings.yaml", text); }

    // The names in the data folder, sorted.
    std::vector<std::string> data_files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(config->app_data_dir()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir home;
    std::shared_ptr<OstrelConfig> config;
    App app;
    std::unique_ptr<Dispatcher> dispatcher;
};

} // namespace ostrel::testing
