/*
 * Carries raw file notifications from a tree-watching backend through a channel into a coalescer,
 * and gives out the changes that have settled when asked. The start step wires this up in order:
 * the receiver, a handler that holds a sender, the backend that gets the handler, then the roots.
 * From then on the public calls share one mutex, while the handler only sends and takes no lock of
 * the watcher.
 */
#include "filesystem/watch/file_watcher.hpp"

#include <sys/stat.h>
#include <utility>

#include "database/gc/quoted_text.hpp"
#include "filesystem/watch/inotify_tree_watcher.hpp"
#include "filesystem/watch/watch_log.hpp"
#include "util/log.hpp"
#include "util/workspace_path.hpp"

namespace ostrel {

namespace {

auto logger() { return log::get(k_watcher_log_target); }

std::string quoted(const std::filesystem::path& path) { return quoted_text(path_text(path)); }

// This is the default existence test for settling. It follows links, so a link whose target is
// gone counts as missing.
bool metadata_readable(const std::filesystem::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool is_existing_folder(const std::filesystem::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

void forward_file_event(const NotificationSender& sender, WatchNotification notification)
{
    if (auto sent = sender.send(std::move(notification)); !sent)
        logger()->error("Failed to send file event: {}", sent.error().message());
}

Result<std::shared_ptr<FileWatcher>> FileWatcher::start(const std::vector<std::filesystem::path>& roots,
                                                        Options options)
{
    std::shared_ptr<FileWatcher> watcher(new FileWatcher());
    watcher->m_receiver = std::make_unique<NotificationReceiver>();
    // An empty function for the clock or the existence test falls back to the real one, so both
    // members can be called without a check.
    watcher->m_now = options.now ? std::move(options.now) : std::function<Clock::time_point()>(Clock::now);
    watcher->m_exists = options.exists ? std::move(options.exists) : metadata_readable;
    // The handler captures a sender and not the watcher. The watcher owns the backend that was
    // given this handler, so a shared pointer in it could form a cycle that keeps the watcher
    // alive for good.
    NotificationHandler handler = [sender = watcher->m_receiver->make_sender()](WatchNotification notification) {
        forward_file_event(sender, std::move(notification));
    };
    auto backend = options.backend(std::move(handler));
    if (!backend)
        return fail("Failed to create file watcher: ", backend.error().message());
    watcher->m_backend = std::move(*backend);

    for (const auto& root : roots) {
        if (!is_existing_folder(root)) {
            logger()->warn("Skipping non-directory watch path: {}", quoted(root));
            continue;
        }
        if (auto watched = watcher->m_backend->watch(root); watched)
            logger()->info("File watcher watching {}", quoted(root));
        else
            logger()->warn("Failed to watch {}: {}", quoted(root), watched.error().message());
    }
    return watcher;
}

Result<void> FileWatcher::watch_path(const std::filesystem::path& path)
{
    std::lock_guard lock(m_mutex);
    if (auto watched = m_backend->watch(path); !watched)
        return fail("Failed to watch ", quoted(path), ": ", watched.error().message());
    logger()->info("File watcher now watching {}", quoted(path));
    return ok();
}

Result<void> FileWatcher::unwatch_path(const std::filesystem::path& path)
{
    std::lock_guard lock(m_mutex);
    auto removed = m_backend->unwatch(path);
    if (!removed)
        return fail("Failed to unwatch ", quoted(path), ": ", removed.error().message());
    if (*removed == UnwatchOutcome::NotWatched)
        logger()->debug("unwatch skipped — path was not registered: {}", quoted(path));
    else
        logger()->info("File watcher stopped watching {}", quoted(path));
    return ok();
}

std::vector<SettledChange> FileWatcher::collect_settled_changes()
{
    std::lock_guard lock(m_mutex);
    // Drains until the channel is empty. Both ways out are a break and not a return, so pending
    // changes are still settled below.
    for (;;) {
        std::optional<WatchNotification> notification;
        const auto status = m_receiver->try_receive(notification);
        if (status == NotificationReceiver::Status::Empty)
            break;
        if (status == NotificationReceiver::Status::Disconnected) {
            logger()->error("File watcher channel disconnected");
            break;
        }
        if (const auto* error = std::get_if<WatchError>(&*notification)) {
            logger()->warn("File watch error: {}", error->message);
            // The flag sticks: a later error without lost events does not clear it, only
            // take_events_lost does.
            m_events_lost = m_events_lost || error->events_lost;
            continue;
        }
        // The time is that of draining, not of the event itself, so time spent waiting in the
        // channel does not count as quiet time.
        m_pending.add(std::get<WatchEvent>(*notification), m_now());
    }
    return m_pending.settle(m_now(), m_exists);
}

bool FileWatcher::take_events_lost()
{
    std::lock_guard lock(m_mutex);
    // Reading and clearing under one lock means that a loss is handed to one caller only.
    return std::exchange(m_events_lost, false);
}

Result<std::shared_ptr<FileWatcher>> start_file_watcher(const std::vector<std::filesystem::path>& roots)
{
    return FileWatcher::start(roots, {.backend = create_inotify_tree_watcher});
}

} // namespace ostrel
