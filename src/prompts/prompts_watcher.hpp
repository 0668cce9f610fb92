#pragma once

// Notices hand edits of `prompts.yaml` so that the registry can reload it without a restart. It
// reloads nothing itself: it answers, when asked, whether the file changed since the last question.
//
// One folder watch (not recursive) on the folder that holds the file, over the inotify backend;
// its thread only queues notifications into a channel, and `wait_for_prompts_change` drains the
// channel without waiting. A creation or modification of the file counts, and so does a rename
// onto it (an overlay write's temporary file renamed over it); removals, renames away and every
// other file of the folder do not.

#include <filesystem>
#include <memory>
#include <mutex>

#include "filesystem/watch/notification_channel.hpp"
#include "filesystem/watch/tree_watcher.hpp"
#include "util/result.hpp"

namespace ostrel::prompts {

class PromptsWatcher {
public:
    // Watches the folder of `overlay_path` ("Prompts watcher started for P"). A path without a
    // folder is not watched and never reports a change. Fails with "Failed to create prompts
    // watcher: C" or "Failed to watch prompts config: C".
    static Result<std::unique_ptr<PromptsWatcher>> start(std::filesystem::path overlay_path);

    // True when the file was created or changed since the previous call; answers at once.
    bool wait_for_prompts_change();

private:
    explicit PromptsWatcher(std::filesystem::path overlay_path) : m_overlay_path(std::move(overlay_path)) {}

    std::filesystem::path m_overlay_path;
    std::mutex m_receive; // one drain at a time
    NotificationReceiver m_receiver;
    std::unique_ptr<TreeWatcher> m_watcher; // dropped before the receiver
};

} // namespace ostrel::prompts
