/*
 * Turns the raw events of many single-folder inotify watches into one ordered stream of
 * notifications. Callers add and remove roots on their own threads, while a reader thread polls
 * the kernel, finds each event's folder by its watch descriptor and extends or re-keys the tables
 * as folders appear and move. One mutex guards those tables on both sides. The first half of a
 * rename is held back until its partner arrives or its wait runs out. The reader starts inside the
 * constructor, so the handler must be ready to be called before construction returns.
 */
#include "filesystem/watch/inotify_tree_watcher.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "util/os_error.hpp"
#include "util/str_cat.hpp"

namespace ostrel {

namespace {

// IN_ONLYDIR makes adding a watch fail on anything but a folder, so a folder replaced by a file
// between listing and watching does not end up in the tables as a folder.
constexpr std::uint32_t kFolderMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO |
                                      IN_DELETE_SELF | IN_ONLYDIR;
// A single folder's watch reports a file's new content once, when its writer closes it, instead
// of at every write: the folder watched alone is the application data folder, where the
// database's write-ahead log takes a dozen writes for every indexed note and would wake the
// reader for each of them (a file kept open is never reported; the files such a watch is
// for are written and closed, or replaced by a rename).
constexpr std::uint32_t kSingleFolderMask = (kFolderMask & ~IN_MODIFY) | IN_CLOSE_WRITE;

// How long a "from" notice waits for its "to" notice.
constexpr std::chrono::milliseconds kMovePairingWait{20};

// Matches the bare name at any depth, but is asked only about folders found below a root or newly
// reported; a root that itself has one of these names is still watched.
bool is_unwatched_subtree(const std::string& name)
{
    return name == ".git" || name == ".config" || name == "node_modules";
}

// True when `path` is `folder` or lies below it, component by component.
bool is_at_or_below(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    // Comparing components rather than text keeps "/a/bc" from counting as below "/a/b". A folder
    // written "/a/b/" ends in an empty component, which is skipped so that it matches the same
    // paths as "/a/b".
    auto inner = path.begin();
    for (auto outer = folder.begin(); outer != folder.end(); ++outer, ++inner) {
        if (outer->empty())
            continue; // a trailing separator
        if (inner == path.end() || *inner != *outer)
            return false;
    }
    return true;
}

// `path` with its leading `folder` replaced by `replacement`.
std::filesystem::path rebase(const std::filesystem::path& path, const std::filesystem::path& folder,
                             const std::filesystem::path& replacement)
{
    // With folder "/t/a" and replacement "/t/b", "/t/a/x" gives "x" and so "/t/b/x", while "/t/a"
    // itself gives "." and so plain "/t/b", without a trailing "/." that would make a different
    // table key.
    const std::filesystem::path below = path.lexically_relative(folder);
    return below.empty() || below == "." ? replacement : replacement / below;
}

Error watch_error(int error_number)
{
    // For inotify_add_watch this code means that the watch limit is used up, whereas the system's
    // own text speaks of disk space, so the message puts the real cause first.
    if (error_number == ENOSPC)
        return Error::make("the limit of inotify watches is reached (raise fs.inotify.max_user_watches): ",
                           os_error_text(error_number));
    return os_error(error_number);
}

// m_paths and m_watches mirror each other: a descriptor leads to its folder's path and that path
// leads back to the descriptor. Events are looked up through the first, path-based removal and
// re-keying go through the second, so a change to one needs the matching change to the other.
class InotifyTreeWatcher final : public TreeWatcher {
public:
    // Takes ownership of both descriptors. The thread is started in the body, not in the
    // initialiser list, because run() uses the mutex and tables, which are declared after m_thread
    // and would not be constructed yet.
    InotifyTreeWatcher(int inotify, int wake, NotificationHandler handler, WatchDepth depth)
        : m_inotify(inotify), m_wake(wake), m_handler(std::move(handler)), m_depth(depth)
    {
        m_thread = std::thread([this] { run(); });
    }

    ~InotifyTreeWatcher() override
    {
        // The write makes the eventfd readable, which ends a poll() that may have no timeout.
        // Joining comes before closing, so the reader never uses a closed descriptor. Destroying
        // the watcher from inside its handler would make the reader thread join itself.
        const std::uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(m_wake, &one, sizeof one);
        m_thread.join();
        ::close(m_inotify);
        ::close(m_wake);
    }

    Result<void> watch(const std::filesystem::path& folder) override
    {
        std::lock_guard lock(m_mutex);
        if (std::find(m_roots.begin(), m_roots.end(), folder) != m_roots.end())
            return ok();
        // Holds only the watches this call creates, so undoing a failed call leaves folders that
        // an earlier root already covers untouched.
        std::vector<int> added;
        if (auto watched = add_tree(folder, added, /*is_root=*/true); !watched) {
            for (int wd : added)
                forget_watch(wd, /*remove=*/true);
            return watched;
        }
        m_roots.push_back(folder);
        return ok();
    }

    Result<UnwatchOutcome> unwatch(const std::filesystem::path& folder) override
    {
        std::lock_guard lock(m_mutex);
        auto root = std::find(m_roots.begin(), m_roots.end(), folder);
        if (root == m_roots.end())
            return UnwatchOutcome::NotWatched;
        // The root leaves the list before its watches are sorted out, or it would count as a
        // remaining holder of its own folders. With roots "/a" and "/a/b", unwatching "/a" drops
        // "/a/c" but keeps "/a/b" and what lies below it.
        m_roots.erase(root);
        remove_watches_below(folder);
        return UnwatchOutcome::Removed;
    }

private:
    // The first half of a rename. The kernel gives both halves the same cookie, and `at` starts
    // the wait for the second.
    struct PendingMove {
        std::uint32_t cookie = 0;
        std::filesystem::path from;
        bool is_folder = false;
        std::chrono::steady_clock::time_point at;
    };

    // Watches `folder` and the folders below it. A folder that vanished or cannot be entered
    // meanwhile is passed over; the watch limit, or any failure on the root itself, fails.
    Result<void> add_tree(const std::filesystem::path& folder, std::vector<int>& added, bool is_root)
    {
        // The kernel returns the existing descriptor when the same folder is added again, whatever
        // path led to it; the lookup in m_paths below relies on that to spot duplicates.
        const int wd = ::inotify_add_watch(m_inotify, folder.c_str(),
                                           m_depth == WatchDepth::FolderOnly ? kSingleFolderMask : kFolderMask);
        if (wd < 0) {
            const int error = errno;
            // Running out of watches or memory would hit the following folders too, so it ends the
            // whole walk. Other errors concern this one folder and cost only its subtree.
            if (is_root || error == ENOSPC || error == ENOMEM)
                return fail(watch_error(error));
            return ok();
        }
        // Returning here also ends the recursion when a link points back to an ancestor, which
        // would otherwise be walked without end.
        if (auto known = m_paths.find(wd); known != m_paths.end())
            return ok(); // the same folder under another name, or already walked
        m_paths.emplace(wd, folder);
        m_watches[folder] = wd;
        added.push_back(wd);
        if (m_depth == WatchDepth::FolderOnly)
            return ok();

        // The folder is listed only after its watch is in place: a child created during the
        // listing is then either read here or reported as an event. Listing first would leave a
        // gap in which a new child is missed.
        DIR* handle = ::opendir(folder.c_str());
        if (!handle)
            return ok();
        // Children are collected and the handle closed before descending, so a deep tree does not
        // hold one open directory per level.
        std::vector<std::filesystem::path> children;
        while (const dirent* entry = ::readdir(handle)) {
            const std::string name = entry->d_name;
            if (name == "." || name == ".." || is_unwatched_subtree(name))
                continue;
            const std::filesystem::path child = folder / name;
            bool is_folder = entry->d_type == DT_DIR;
            // Links need stat() to learn whether their target is a folder, and some file systems
            // do not fill in the entry type at all. A broken link fails stat() and counts as no
            // folder.
            if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
                struct stat info {};
                is_folder = ::stat(child.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
            }
            if (is_folder)
                children.push_back(child);
        }
        ::closedir(handle);
        // A failure below returns at once; the watches made so far stay in `added` for the caller
        // to deal with.
        for (const auto& child : children)
            OSTREL_TRY_VOID(add_tree(child, added, false));
        return ok();
    }

    // Pass `remove` as false when the kernel has already dropped the watch, so that only the
    // tables are cleaned.
    void forget_watch(int wd, bool remove)
    {
        auto found = m_paths.find(wd);
        if (found == m_paths.end())
            return;
        // The path entry goes only if it still belongs to this descriptor. After a folder is
        // deleted and created again, the same path may already lead to a newer watch, which must
        // survive the late clean-up of the old one.
        if (auto watch = m_watches.find(found->second); watch != m_watches.end() && watch->second == wd)
            m_watches.erase(watch);
        m_paths.erase(found);
        if (remove)
            ::inotify_rm_watch(m_inotify, wd);
    }

    // Removes the watches at or below `folder` that no remaining root holds.
    void remove_watches_below(const std::filesystem::path& folder)
    {
        // Descriptors are gathered first because forget_watch erases from m_watches, which would
        // invalidate the iterator of the loop over it.
        std::vector<int> doomed;
        for (const auto& [path, wd] : m_watches) {
            if (!is_at_or_below(path, folder))
                continue;
            const bool kept = std::any_of(m_roots.begin(), m_roots.end(),
                                          [&](const auto& root) { return is_at_or_below(path, root); });
            if (!kept)
                doomed.push_back(wd);
        }
        for (int wd : doomed)
            forget_watch(wd, true);
    }

    // A folder renamed inside the trees: its watches stay and take the new path.
    void rekey(const std::filesystem::path& from, const std::filesystem::path& to)
    {
        // Entries are taken out first and put back afterwards, so the loop never meets a path it
        // has just inserted. Renaming "/t/a" to "/t/b" turns the entry "/t/a/x" into "/t/b/x"
        // under the same descriptor; inotify watches follow the folder itself, not its name.
        std::vector<std::pair<std::filesystem::path, int>> moved;
        for (auto watch = m_watches.begin(); watch != m_watches.end();) {
            if (is_at_or_below(watch->first, from)) {
                moved.emplace_back(rebase(watch->first, from, to), watch->second);
                watch = m_watches.erase(watch);
            } else {
                ++watch;
            }
        }
        for (auto& [path, wd] : moved) {
            m_paths[wd] = path;
            m_watches[path] = wd;
        }
    }

    // Unlike watch(), this keeps the watches made before a failure, so part of the new folder may
    // be covered; the failure reaches the handler as an error notification.
    void watch_new_folder(const std::filesystem::path& folder, std::vector<WatchNotification>& out)
    {
        if (m_depth == WatchDepth::FolderOnly || is_unwatched_subtree(folder.filename().native()))
            return;
        std::vector<int> added;
        if (auto watched = add_tree(folder, added, false); !watched)
            out.emplace_back(WatchError{str_cat("Failed to watch new folder ", folder.native(), ": ",
                                                watched.error().message())});
    }

    // A "from" notice whose "to" never came: the name left the watched trees.
    void flush_pending_move(std::vector<WatchNotification>& out)
    {
        if (!m_pending_move)
            return;
        out.emplace_back(WatchEvent{WatchEventKind::ModifyName, {m_pending_move->from}});
        if (m_pending_move->is_folder)
            remove_watches_below(m_pending_move->from);
        m_pending_move.reset();
    }

    // Handles one kernel event with m_mutex held by the caller. Results are appended to `out`
    // rather than sent, so the handler runs without the lock.
    void translate(const inotify_event& event, std::vector<WatchNotification>& out)
    {
        // An overflow event belongs to no watch and carries descriptor -1, so it has to be
        // recognised before the table lookup, which would discard it.
        if (event.mask & IN_Q_OVERFLOW) {
            out.emplace_back(WatchError{"the inotify event queue overflowed; some changes were not seen", true});
            return;
        }
        auto folder = m_paths.find(event.wd);
        if (folder == m_paths.end())
            return; // a watch removed a moment ago
        // The kernel sends this once a watch has ended, for instance because its folder was
        // deleted. The descriptor is no longer valid, hence no removal call.
        if (event.mask & IN_IGNORED) {
            forget_watch(event.wd, false);
            return;
        }
        const std::filesystem::path base = folder->second;
        // The kernel pads names with null bytes, so `len` may exceed the name's length; building
        // the string from the pointer stops at the first null. Events about the watched folder
        // itself carry no name and use its own path.
        const std::string name = event.len > 0 ? std::string(event.name) : std::string();
        const std::filesystem::path path = name.empty() ? base : base / name;
        const bool is_folder = (event.mask & IN_ISDIR) != 0;

        // A "to" with a different cookie proves that the held "from" is not its partner, so the
        // latter is reported alone first. Past this point, a move still pending during a "to"
        // event is the matching half.
        if ((event.mask & IN_MOVED_TO) && !(m_pending_move && m_pending_move->cookie == event.cookie))
            flush_pending_move(out);
        if (event.mask & IN_MOVED_FROM) {
            // Only one half can be held at a time, so an older one is reported before this one
            // takes its place.
            flush_pending_move(out);
            m_pending_move = PendingMove{event.cookie, path, is_folder, std::chrono::steady_clock::now()};
            return;
        }
        if (event.mask & IN_MOVED_TO) {
            if (m_pending_move) {
                const PendingMove move = std::move(*m_pending_move);
                m_pending_move.reset();
                out.emplace_back(WatchEvent{WatchEventKind::ModifyName, {move.from, path}});
                // Re-keying happens at once because later events of the same batch carry the old
                // descriptors and must already resolve to the new path.
                if (is_folder)
                    rekey(move.from, path);
            } else {
                out.emplace_back(WatchEvent{WatchEventKind::ModifyName, {path}});
                if (is_folder)
                    watch_new_folder(path, out);
            }
            return;
        }
        if (event.mask & IN_CREATE) {
            out.emplace_back(WatchEvent{is_folder ? WatchEventKind::CreateFolder : WatchEventKind::CreateFile, {path}});
            if (is_folder)
                watch_new_folder(path, out);
            return;
        }
        if (event.mask & (IN_MODIFY | IN_CLOSE_WRITE))
            out.emplace_back(WatchEvent{WatchEventKind::ModifyData, {path}});
        if (event.mask & IN_ATTRIB)
            out.emplace_back(WatchEvent{WatchEventKind::ModifyMetadata, {path}});
        if (event.mask & IN_DELETE)
            out.emplace_back(WatchEvent{is_folder ? WatchEventKind::RemoveFolder : WatchEventKind::RemoveFile, {path}});
        // Below a root the parent folder reports the removal; only a root reports its own.
        if ((event.mask & IN_DELETE_SELF) && std::find(m_roots.begin(), m_roots.end(), base) != m_roots.end())
            out.emplace_back(WatchEvent{WatchEventKind::RemoveFolder, {base}});
    }

    // How long poll() may wait: for ever, or what is left of a "from" notice's wait for its "to".
    int pairing_timeout_ms() const
    {
        // A negative timeout lets poll() wait without limit. Five milliseconds after a "from" the
        // result is about 15; once more than 20 have passed the difference is negative and is
        // raised to 0, since a negative value would mean waiting for ever.
        if (!m_pending_move)
            return -1;
        const auto waited = std::chrono::steady_clock::now() - m_pending_move->at;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(kMovePairingWait - waited);
        return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
    }

    // The reader thread's loop, left when the wake descriptor is signalled or when poll() or
    // read() fails for good. After such a failure the handler gets one last error and no further
    // notifications; the destructor still joins the ended thread.
    void run()
    {
        // The bytes are read in place as inotify_event records, so the buffer needs that type's
        // alignment. It is far larger than the longest single record, which a read must be able to
        // hold.
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            pollfd fds[2] = {{m_inotify, POLLIN, 0}, {m_wake, POLLIN, 0}};
            const int ready = ::poll(fds, 2, pairing_timeout_ms());
            if (ready < 0) {
                if (errno == EINTR)
                    continue;
                m_handler(WatchError{str_cat("waiting for inotify events failed: ", os_error_text(errno))});
                return;
            }
            // Checked ahead of the inotify descriptor, so that stopping does not wait for a
            // backlog of events.
            if (fds[1].revents & POLLIN)
                return;
            std::vector<WatchNotification> out;
            // poll() times out only while a "from" is held, because otherwise it waits without
            // limit; a timeout therefore means that no partner came.
            if (ready == 0) {
                std::lock_guard lock(m_mutex);
                flush_pending_move(out);
            } else if (fds[0].revents & POLLIN) {
                const ssize_t length = ::read(m_inotify, buffer, sizeof buffer);
                if (length < 0 && (errno == EINTR || errno == EAGAIN))
                    continue;
                if (length <= 0) {
                    m_handler(WatchError{str_cat("reading inotify events failed: ", os_error_text(errno))});
                    return;
                }
                std::lock_guard lock(m_mutex);
                for (ssize_t offset = 0; offset < length;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                    translate(*event, out);
                    // Records vary in length: a 16-byte header is followed by `len` bytes of
                    // padded name, so a name field of 16 bytes moves the offset by 32.
                    offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                }
            }
            for (auto& notification : out)
                m_handler(std::move(notification));
        }
    }

    int m_inotify;
    int m_wake;
    NotificationHandler m_handler;
    const WatchDepth m_depth;
    std::thread m_thread;

    std::mutex m_mutex; // guards the tables below
    std::unordered_map<int, std::filesystem::path> m_paths; // watch descriptor -> folder
    std::map<std::filesystem::path, int> m_watches;         // folder -> watch descriptor
    std::vector<std::filesystem::path> m_roots;              // the folders given to watch()
    std::optional<PendingMove> m_pending_move;               // the reader thread's alone
};

} // namespace

namespace {

Result<std::unique_ptr<TreeWatcher>> create_inotify_watcher(NotificationHandler handler, WatchDepth depth)
{
    // Non-blocking, so that a read finding nothing returns EAGAIN and the loop goes back to
    // poll(), where the wake signal can reach it.
    const int inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify < 0)
        return fail(os_error(errno));
    const int wake = ::eventfd(0, EFD_CLOEXEC);
    if (wake < 0) {
        // Saved first because close() may overwrite errno.
        const int error = errno;
        ::close(inotify);
        return fail(os_error(error));
    }
    // From here the watcher owns both descriptors and closes them in its destructor.
    return std::unique_ptr<TreeWatcher>(std::make_unique<InotifyTreeWatcher>(inotify, wake, std::move(handler), depth));
}

} // namespace

Result<std::unique_ptr<TreeWatcher>> create_inotify_tree_watcher(NotificationHandler handler)
{
    return create_inotify_watcher(std::move(handler), WatchDepth::Tree);
}

Result<std::unique_ptr<TreeWatcher>> create_inotify_folder_watcher(NotificationHandler handler)
{
    return create_inotify_watcher(std::move(handler), WatchDepth::FolderOnly);
}

} // namespace ostrel
