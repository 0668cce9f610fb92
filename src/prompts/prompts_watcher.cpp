/*
 * Links a folder watch to a yes-or-no question about one file. The backend's callback puts
 * notifications into the channel owned by the watcher object, and each question empties that
 * channel and folds the relevant events into one answer. The channel therefore has to exist before
 * the backend is created.
 */
#include "prompts/prompts_watcher.hpp"

#include <system_error>

#include "filesystem/watch/inotify_tree_watcher.hpp"
#include "util/log.hpp"
#include "util/workspace_path.hpp"

namespace ostrel::prompts {

namespace {

auto logger() { return log::get("ostrel_lib::prompts"); }

bool is_creation_or_change(WatchEventKind kind)
{
    switch (kind) {
    case WatchEventKind::CreateAny:
    case WatchEventKind::CreateFile:
    case WatchEventKind::CreateFolder:
    case WatchEventKind::CreateOther:
    case WatchEventKind::ModifyAny:
    case WatchEventKind::ModifyData:
    case WatchEventKind::ModifyMetadata:
    case WatchEventKind::ModifyOther: return true;
    default: return false;
    }
}

} // namespace

Result<std::unique_ptr<PromptsWatcher>> PromptsWatcher::start(std::filesystem::path overlay_path)
{
    std::unique_ptr<PromptsWatcher> watcher(new PromptsWatcher(std::move(overlay_path)));
    auto sender = watcher->m_receiver.make_sender();
    auto backend = create_inotify_folder_watcher(
        [sender](WatchNotification notification) {
            if (auto sent = sender.send(std::move(notification)); !sent)
                logger()->error("Failed to send prompts file event: {}", sent.error().message());
        });
    if (!backend)
        return fail("Failed to create prompts watcher: ", backend.error().message());
    // The folder is watched because an inotify watch follows the inode, not the name: a watch on
    // the file itself would stay with the old inode once another file is renamed over it. A bare
    // "prompts.yaml" has an empty parent path.
    auto folder = watcher->m_overlay_path.parent_path();
    if (!folder.empty()) {
        if (auto watched = (*backend)->watch(folder); !watched)
            return fail("Failed to watch prompts config: ", watched.error().message());
        logger()->info("Prompts watcher started for {}", path_text(watcher->m_overlay_path));
    }
    watcher->m_watcher = std::move(*backend);
    return watcher;
}

bool PromptsWatcher::wait_for_prompts_change()
{
    std::lock_guard lock(m_receive);
    bool changed = false;
    // Drains to the end instead of stopping at the first match, so several events from one save
    // give one true answer and not another at the next call.
    while (true) {
        std::optional<WatchNotification> item;
        auto status = m_receiver.try_receive(item);
        if (status == NotificationReceiver::Status::Empty)
            break;
        if (status == NotificationReceiver::Status::Disconnected) {
            logger()->error("Prompts watcher channel disconnected");
            break;
        }
        if (const auto* error = std::get_if<WatchError>(&*item)) {
            logger()->warn("Prompts watcher error: {}", error->message);
            continue;
        }
        const auto& event = std::get<WatchEvent>(*item);
        bool counts = false;
        if (is_creation_or_change(event.kind)) {
            // Paths compare by spelling, so an event counts only when the backend reports the path
            // exactly as m_overlay_path is written.
            for (const auto& path : event.paths)
                counts = counts || path == m_overlay_path;
        } else if (event.kind == WatchEventKind::ModifyName && !event.paths.empty()) {
            // A rename onto the file: the new name of a pair, or a lone name that is there now.
            std::error_code error;
            // The pair "prompts.yaml.tmp", "prompts.yaml" counts; "prompts.yaml", "old.yaml" does
            // not, since the last name is another file. The error_code overload makes a failed
            // existence check count as absent instead of throwing.
            counts = event.paths.back() == m_overlay_path &&
                     (event.paths.size() == 2 || std::filesystem::exists(m_overlay_path, error));
        }
        if (counts) {
            logger()->debug("Prompts config file changed: {}", path_text(m_overlay_path));
            changed = true;
        }
    }
    return changed;
}

} // namespace ostrel::prompts
