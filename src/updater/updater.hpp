#pragma once

// The shell's updater, behind the page's operations "plugin:updater|can_update", "|check",
// "|download", "|install" and "|download_and_install". A check that finds a newer version keeps the offer
// under a number (`rid`) the page passes back to download and install it. Downloads report
// progress as the event "updater:download-progress" {rid, event, data} with the events
// "Started" {contentLength}, "Progress" {chunkLength} and "Finished" {}. All the work runs on the
// blocking pool, never on the window's thread.
//
// Start-up registers one Updater among the shared services for a direct install; without it the
// operations answer that the platform has no updater (the shell's table, plugin_operations.cpp,
// finds the Updater and decodes the page's arguments before it calls the functions below).

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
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

// The arguments of "plugin:updater|check": the time limit in milliseconds ("timeout"), clamped to
// 1 to 600000; 60000 without one.
struct CheckArguments {
    std::optional<std::int64_t> timeout_ms;
};

// The arguments of "|download", "|install" and "|download_and_install": the number of a checked
// offer ("rid").
struct OfferArguments {
    std::optional<std::int64_t> rid;
};

// The work "|download", "|install" and "|download_and_install" do for an offer.
enum class OfferWork { Download, Install, DownloadAndInstall };

// "|can_update": whether this install can update itself.
void answer_can_update(const Updater& updater, Responder& responder);

// "|check": the endpoints asked on the blocking pool; the answer is the offer's handle, or null
// when there is no newer version.
void answer_check(App& app, std::shared_ptr<Updater> updater, std::shared_ptr<Responder> responder,
                  CheckArguments arguments);

// The offer's work on the blocking pool, one at a time per offer; null once it is done. Refused
// at once when the offer's number is missing or the offer is unknown or busy.
void answer_offer_work(App& app, std::shared_ptr<Updater> updater, std::shared_ptr<Responder> responder,
                       OfferWork work, OfferArguments arguments);

} // namespace ostrel::updater
