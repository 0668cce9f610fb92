#pragma once

// An App with the shell's operations behind its dispatcher and an Updater pointed at a loopback
// feed, signing with a key of the test's own; the page's calls go through the dispatcher as JSON,
// and the download events the page would hear are recorded.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/dispatcher.hpp"
#include "app/plugin_operations.hpp"
#include "fakes/fake_update_feed.hpp"
#include "fakes/minisign_test_signer.hpp"
#include "support/dispatch_call.hpp"
#include "support/temp_dir.hpp"
#include "updater/updater.hpp"

namespace ostrel::testing {

class RecordedEvents : public EventSink {
public:
    void deliver(const std::string& event, const nlohmann::ordered_json& payload) override
    {
        std::lock_guard lock(m_mutex);
        if (event == updater::kDownloadProgressEvent)
            m_events.push_back(payload);
    }
    std::vector<nlohmann::ordered_json> events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<nlohmann::ordered_json> m_events;
};

// The path under /ipc/ of the shell operation `name` ("plugin:updater|check"), as the page sends it.
std::string encoded_operation(const std::string& name);

// A zip archive of `files` (name → bytes), each entry made on Unix with `mode`.
std::string zip_of(const std::map<std::string, std::string>& files, unsigned mode = 0755);

class UpdaterRig {
public:
    // `endpoints` null: the feed's API endpoint, then its static manifest.
    explicit UpdaterRig(std::vector<std::string> endpoints = {}, bool with_key = true);
    ~UpdaterRig();

    Answer call(const std::string& operation, const nlohmann::json& args);
    // The feed offers `version` signed with `signature`; a check through the dispatcher gives its rid.
    std::int64_t offer(const std::string& signature, const std::string& version = "1.7.0");
    // The API endpoint's path for this machine and version 1.6.1.
    std::string api_path() const;
    const updater::UpdaterConfig& config() const { return m_updater->config(); }
    std::vector<std::string> staged_files() const;

    TempDir home;
    fakes::FakeUpdateFeed feed;
    fakes::MinisignTestSigner signer;
    std::shared_ptr<RecordedEvents> events = std::make_shared<RecordedEvents>();

private:
    std::unique_ptr<App> m_app;
    std::unique_ptr<Dispatcher> m_dispatcher;
    PluginHooks m_hooks;
    std::shared_ptr<updater::Updater> m_updater;
};

} // namespace ostrel::testing
