#pragma once

// Coalescing of raw watcher events into one pending change per path, released ("settled") once
// the path has had no new event for 500 ms.
//
// Life of an entry: created by the first event of its path, updated by every later one (its kind
// merged, its time moved on), removed when it settles. A path whose events keep coming less than
// 500 ms apart never settles. Everything here is a pure function of the events and the times
// given, so the rules are tested with a clock moved by hand.
//
// Merging a new kind into an entry: a later modification never hides an earlier creation, move
// or one-sided rename; every other later kind replaces the earlier one:
//
//   new \ entry  absent     created   modified  deleted   moved              unpaired
//   created      created    created   created   created   created            created
//   modified     modified   created   modified  modified  moved (same paths) unpaired
//   deleted      deleted    deleted   deleted   deleted   deleted            deleted
//   moved        moved      moved     moved     moved     moved (new paths)  moved
//   unpaired     unpaired   unpaired  unpaired  unpaired  unpaired           unpaired
//
// "Unpaired" is one side of a rename seen with a single path; it settles as created when the path
// exists by then and as deleted otherwise.
//
// A move that a later kind replaces (or a later move with other paths) leaves its old path in the
// entry's `earlier_paths`, which the settled change carries: no row may be left naming it.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "filesystem/watch/settled_change.hpp"
#include "filesystem/watch/watch_notification.hpp"

namespace ostrel {

// False for paths whose events are of no interest: a component exactly ".git", ".config" or
// "node_modules"; a file name exactly "4913" (an editor's probe file), ".DS_Store" or
// "Thumbs.db"; a file name ending in ".swp", ".swo", ".swx", ".tmp" or "~". Case-sensitive.
bool is_tracked_event_path(const std::filesystem::path& path);

enum class PendingKind { Created, Modified, Deleted, Moved, Unpaired };

struct PendingChange {
    PendingKind kind = PendingKind::Modified;
    std::filesystem::path from; // Moved only
    std::filesystem::path to;   // Moved only
    std::chrono::steady_clock::time_point last_seen;
    std::vector<std::filesystem::path> earlier_paths; // the `from` of moves a later event replaced
};

class ChangeCoalescer {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kQuietTime{500};

    // Merges one event seen at `at`: its tracked paths are kept in order; an event without any,
    // or of a kind that carries nothing of interest (access, metadata, "other"), is dropped. A
    // rename with two tracked paths is a move of the first to the second and touches only the
    // entry of the second; every other event touches the entry of each tracked path.
    void add(const WatchEvent& event, Clock::time_point at);

    // Releases every entry whose last event lies 500 ms or more before `now`, in path order;
    // `exists` tells whether an unpaired path exists now.
    std::vector<SettledChange> settle(Clock::time_point now,
                                      const std::function<bool(const std::filesystem::path&)>& exists);

    std::size_t pending_count() const { return m_pending.size(); }

private:
    void merge(const std::filesystem::path& target, PendingKind kind, const std::filesystem::path& from,
               const std::filesystem::path& to, Clock::time_point at);

    std::map<std::filesystem::path, PendingChange> m_pending; // paths compared component-wise
};

} // namespace ostrel
