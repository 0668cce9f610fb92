#pragma once

// The shell's updater, behind the page's operations "plugin:updater|can_update", "|check",
// "|download", "|install" and "|download_and_install". A check that finds a newer version keeps the offer
// under a number (`rid`) the page passes back to download and install it. Downloads report
// progress as the event "updater:download-progress" {rid, event, data} with the events
// "Started" {contentLength}, "Progress" {chunkLength} and "Finished" {}. All the work runs on the
// blocking pool, never on the window's thread.
//
// Start-up registers one Updater among the shared services for a direct install; without it the
// operations answer that the platform has no updater.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include "shell/invocation.hpp"
#include "updater/update_manifest.hpp"
#include "updater/updater_config.hpp"
#include "util/result.hpp"

namespace ostrel {
class App;
}

namespace ostrel::updater {

inline constexpr const char* kDownloadProgressEvent = "updater:download-progress";

class Updater {
public:
    explicit Updater(UpdaterConfig config) : m_config(std::move(config)) {}

    const UpdaterConfig& config() const { return m_config; }

    // Keeps `offer` and gives its number.
    std::int64_t remember(UpdateOffer offer);
    std::optional<UpdateOffer> offer(std::int64_t rid) const;

    // Marks the offer busy for one download or install at a time; false when unknown or busy.
    Result<void> begin_work(std::int64_t rid);
    void end_work(std::int64_t rid);

    void set_package(std::int64_t rid, std::filesystem::path package);
    std::optional<std::filesystem::path> package(std::int64_t rid) const;
    void forget_package(std::int64_t rid);

private:
    struct Entry {
        UpdateOffer offer;
        std::optional<std::filesystem::path> package;
        bool busy = false;
    };

    UpdaterConfig m_config;
    mutable std::mutex m_mutex;
    std::int64_t m_next_rid = 1;
    std::map<std::int64_t, Entry> m_entries;
};

// True for the operations this file answers.
bool is_updater_operation(const std::string& name);

// Answers one of the updater's operations (the access check was made before).
void run_updater_operation(App& app, Invocation invocation);

} // namespace ostrel::updater
