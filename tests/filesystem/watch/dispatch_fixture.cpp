/*
 * Builds the application handle that the dispatch tests run against and records the events it
 * emits. The constructor wires database, settings and sink into the App before it writes the
 * roots; tests then call dispatch() and read the sink, whose list is guarded by a mutex.
 */
#include "filesystem/watch/dispatch_fixture.hpp"

#include <gtest/gtest.h>

#include "filesystem/watch/fs_dispatch.hpp"
#include "settings/settings_store.hpp"

namespace ostrel::testing {

void RecordingSink::deliver(const std::string& event, const nlohmann::ordered_json& payload)
{
    // Runs before the lock is taken, so the callback may itself call events() or named(); the
    // mutex is not recursive.
    if (on_deliver)
        on_deliver(event);
    std::lock_guard lock(m_mutex);
    // The conversion from ordered_json sorts the keys, so recorded payloads compare without regard
    // to the order in which they were emitted.
    m_events.push_back({event, nlohmann::json(payload)});
}

std::vector<RecordedEvent> RecordingSink::events() const
{
    std::lock_guard lock(m_mutex);
    return m_events;
}

std::vector<RecordedEvent> RecordingSink::named(const std::string& name) const
{
    std::vector<RecordedEvent> out;
    // Works on the copy from events(), which takes the lock; locking here as well would deadlock.
    for (auto& event : events())
        if (event.name == name)
            out.push_back(event);
    return out;
}

void RecordingSink::clear()
{
    std::lock_guard lock(m_mutex);
    m_events.clear();
}

DispatchFixture::DispatchFixture(bool indexing)
{
    const auto data = dir().path() / "data";
    std::filesystem::create_directories(data);
    m_config = std::make_shared<OstrelConfig>(data);
    m_app = std::make_unique<App>(std::make_unique<QueueMainLoop>(), AppPaths{data, dir().path() / "config", ""},
                                  std::vector<std::string>{}, dir().path());
    m_app->services().manage(shared_database());
    m_app->services().manage(m_config);
    m_sink = std::make_shared<RecordingSink>();
    m_app->add_event_sink(m_sink);
    // Comes last because set_roots() saves through m_config.
    set_roots({{root(), indexing}});
}

void DispatchFixture::set_roots(const std::vector<std::pair<std::filesystem::path, bool>>& roots)
{
    // Starts from the defaults, so a second call replaces the earlier roots instead of adding to
    // them.
    UserConfig settings = default_user_config();
    for (const auto& [path, indexing] : roots)
        settings.workspaces.roots.push_back({path.string(), indexing});
    auto saved = save_user_config(*m_config, settings);
    // A fatal assertion returns only from this function; the calling test goes on.
    ASSERT_TRUE(saved) << saved.error().message();
}

void DispatchFixture::dispatch(std::vector<SettledChange> batch) { dispatch_file_changes(*m_app, std::move(batch)); }

SettledChange created(const std::filesystem::path& path) { return {path, FileChangeType::Created, {}, std::nullopt}; }
SettledChange modified(const std::filesystem::path& path) { return {path, FileChangeType::Modified, {}, std::nullopt}; }
SettledChange deleted(const std::filesystem::path& path) { return {path, FileChangeType::Deleted, {}, std::nullopt}; }
SettledChange moved(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // The change is keyed by the new path; the old one goes into `from`.
    return {to, FileChangeType::Moved, from, std::nullopt};
}

} // namespace ostrel::testing
