#pragma once

// The folder watcher: the shared service `FileWatcher` that notices files and folders appearing,
// changing, moving or disappearing under the workspace roots, whoever changes them, and releases
// one settled change per path once the path has been quiet for 500 ms (change_coalescer.hpp).
//
// Lifecycle: created once at start-up over the configured roots (a root that cannot be watched is
// logged and left out; the watcher starts anyway); roots are added and removed later one by one;
// the dispatch loop collects settled changes every 500 ms. It lives as long as the process.
//
// Threads: the backend's thread only queues raw notifications into an unbounded channel (it
// never takes the watcher's lock and never waits). One lock serialises `collect_settled_changes`
// (which drains the channel and settles under it), `watch_path` and `unwatch_path`. A pending
// change is never lost to an error: an error notification is logged and skipped, and when the
// backend is gone what is pending still settles.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "filesystem/watch/change_coalescer.hpp"
#include "filesystem/watch/notification_channel.hpp"
#include "filesystem/watch/settled_change.hpp"
#include "filesystem/watch/tree_watcher.hpp"
#include "util/result.hpp"

namespace ostrel {

class FileWatcher {
public:
    using Clock = ChangeCoalescer::Clock;

    struct Options {
        TreeWatcherFactory backend;                                 // the platform's watcher
        std::function<Clock::time_point()> now = Clock::now;         // the clock of settling
        std::function<bool(const std::filesystem::path&)> exists;   // default: metadata readable
    };

    // Makes the backend, then watches each root in order: an existing folder is watched (info
    // "File watcher watching <path>", or warn "Failed to watch <path>: <error>"), anything else is
    // skipped (warn "Skipping non-directory watch path: <path>"). Fails only when the backend
    // cannot be made: "Failed to create file watcher: <error>".
    static Result<std::shared_ptr<FileWatcher>> start(const std::vector<std::filesystem::path>& roots, Options options);

    // Watches `path` recursively. Fails with "Failed to watch <path>: <error>"; nothing changes
    // then.
    Result<void> watch_path(const std::filesystem::path& path);

    // Stops watching a root. A path that was not watched counts as success. Fails with
    // "Failed to unwatch <path>: <error>". Pending changes under it still settle.
    Result<void> unwatch_path(const std::filesystem::path& path);

    // Takes every notification queued so far and gives the changes that have settled now (empty
    // when none), removing them from the pending ones.
    std::vector<SettledChange> collect_settled_changes();

    // True once after the backend reported lost events (an overflowed queue) in a collect: then
    // rows may name files that are gone without any change saying so.
    bool take_events_lost();

    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

private:
    FileWatcher() = default;

    std::mutex m_mutex;
    // Declared before the backend so that it is destroyed after it: the backend's thread is
    // stopped before the channel it sends into closes.
    std::unique_ptr<NotificationReceiver> m_receiver;
    std::unique_ptr<TreeWatcher> m_backend;           // holds the sending end in its handler
    ChangeCoalescer m_pending;
    std::function<Clock::time_point()> m_now;
    std::function<bool(const std::filesystem::path&)> m_exists;
    bool m_events_lost = false;
};

// The backend's handler: queues the notification unchanged; when the watcher is gone, logs the
// error "Failed to send file event: sending on a closed channel" and drops it.
void forward_file_event(const NotificationSender& sender, WatchNotification notification);

// FileWatcher::start over inotify with the real clock, for the roots of the settings (already
// resolved).
Result<std::shared_ptr<FileWatcher>> start_file_watcher(const std::vector<std::filesystem::path>& roots);

} // namespace ostrel
