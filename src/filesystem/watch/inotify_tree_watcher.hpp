#pragma once

// The directory-tree watcher of this platform, over inotify(7), which watches single folders
// only: recursion is ours.
//
// - Every folder of a watched tree gets a watch of its own; the subtrees ".git", ".config" and
//   "node_modules", whose events are dropped anyway, get none. Linked folders are followed, and a
//   folder reached twice (a link to an ancestor, two links to one folder) is watched once, under
//   the first path met.
// - A folder created or moved into a tree is watched at once together with everything it already
//   holds (a "mkdir -p" or an unpacked archive arrives faster than its events).
// - A rename inside the watched trees arrives as a "from" and a "to" notice with the same cookie;
//   they become one rename event with both paths. A "from" whose "to" does not follow within
//   20 ms (the name left the watched trees) becomes a rename with the old path alone, a "to"
//   without a "from" (the name came in from elsewhere) one with the new path alone.
// - A folder renamed inside the trees keeps its watches, and their paths are re-keyed to the new
//   name; the watches of a folder moved out are removed.
// - The kernel's queue overflowing (changes lost) and the per-user watch limit being reached
//   ("fs.inotify.max_user_watches") are reported: the first as an error notification, the second
//   as the failure of the watch (or, for a folder created later, an error notification).
//
// Thread: one reader thread per watcher, started by `create` and stopped and joined by the
// destructor; it holds the watch table's mutex while it turns a batch of kernel events into
// notifications, and calls the handler after releasing it.

#include <memory>

#include "filesystem/watch/tree_watcher.hpp"

namespace ostrel {

// How much of a watched folder a backend watches: the whole tree, or the folder's own entries only
// (folders created in it are reported but not entered).
enum class WatchDepth { Tree, FolderOnly };

// A backend over a new inotify instance. Fails with the system's error text (for example when
// the per-user limit of inotify instances is reached).
Result<std::unique_ptr<TreeWatcher>> create_inotify_tree_watcher(NotificationHandler handler);

// The same backend watching each folder given to `watch` without the folders below it. A file's
// new content is reported when its writer closes it (once, however many writes came before), so
// a file kept open while written, such as the database's log, is not reported.
Result<std::unique_ptr<TreeWatcher>> create_inotify_folder_watcher(NotificationHandler handler);

} // namespace ostrel
