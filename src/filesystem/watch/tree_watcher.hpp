#pragma once

// A directory-tree watcher backend: recursive watches of folders, with every notification handed
// to a handler on the backend's own thread.

#include <filesystem>
#include <functional>
#include <memory>

#include "filesystem/watch/watch_notification.hpp"
#include "util/result.hpp"

namespace ostrel {

// Called on the backend's thread, once per notification, in the order they happened. It must
// not block.
using NotificationHandler = std::function<void(WatchNotification)>;

enum class UnwatchOutcome { Removed, NotWatched };

class TreeWatcher {
public:
    virtual ~TreeWatcher() = default;

    // Watches `folder` and everything below it, folders created or moved in later included.
    // Watching a folder already watched succeeds. Fails with the backend's error text; nothing is
    // watched then.
    virtual Result<void> watch(const std::filesystem::path& folder) = 0;

    // Stops watching a folder given to `watch` (folders below it that another watched folder
    // holds stay watched). NotWatched for a folder that was never given to `watch`.
    virtual Result<UnwatchOutcome> unwatch(const std::filesystem::path& folder) = 0;
};

// Makes a backend that calls `handler`; fails with the backend's error text.
using TreeWatcherFactory = std::function<Result<std::unique_ptr<TreeWatcher>>(NotificationHandler handler)>;

} // namespace ostrel
