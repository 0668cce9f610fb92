#pragma once

// An application handle over a real database and settings file, with one workspace root, for the
// tests of the change dispatch: the events it emits are recorded in order.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "filesystem/scan/index_fixture.hpp"
#include "filesystem/watch/settled_change.hpp"
#include "settings/ostrel_config.hpp"
#include "shell/app.hpp"

namespace ostrel::testing {

struct RecordedEvent {
    std::string name;
    nlohmann::json payload;
};

class RecordingSink final : public EventSink {
public:
    void deliver(const std::string& event, const nlohmann::ordered_json& payload) override;
    std::vector<RecordedEvent> events() const;
    std::vector<RecordedEvent> named(const std::string& name) const;
    void clear();
    // Called at each delivery, before it is recorded (to look at the database at that moment).
    std::function<void(const std::string&)> on_deliver;

private:
    mutable std::mutex m_mutex;
    std::vector<RecordedEvent> m_events;
};

class DispatchFixture : public IndexFixture {
public:
    // The root of IndexFixture is the one workspace root, its indexing switch `indexing`.
    explicit DispatchFixture(bool indexing = true);

    App& app() { return *m_app; }
    RecordingSink& sink() { return *m_sink; }
    const OstrelConfig& config() const { return *m_config; }
    // Replaces the settings' roots (path, indexing).
    void set_roots(const std::vector<std::pair<std::filesystem::path, bool>>& roots);

    void dispatch(std::vector<SettledChange> batch);

private:
    std::shared_ptr<OstrelConfig> m_config;
    std::unique_ptr<App> m_app;
    std::shared_ptr<RecordingSink> m_sink;
};

SettledChange created(const std::filesystem::path& path);
SettledChange modified(const std::filesystem::path& path);
SettledChange deleted(const std::filesystem::path& path);
SettledChange moved(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace ostrel::testing
