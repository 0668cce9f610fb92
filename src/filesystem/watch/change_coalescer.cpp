/*
 * Turns bursts of raw watch events into one settled change per path. An event first loses its
 * untracked paths, is then classified by its kind and the number of paths left, and is merged into
 * the pending map, which restarts the quiet time of the entries it touches. Nothing is released by
 * a timer here: the caller has to call the settling step with the current time, and that step
 * erases what it returns. The map is the shared state and takes no lock of its own.
 */
#include "filesystem/watch/change_coalescer.hpp"

#include <string>
#include <string_view>

#include "util/utf8.hpp"

namespace ostrel {

namespace {

std::optional<PendingKind> classify(WatchEventKind kind, std::size_t tracked_paths)
{
    switch (kind) {
    case WatchEventKind::CreateAny:
    case WatchEventKind::CreateFile:
    case WatchEventKind::CreateFolder:
        return PendingKind::Created;
    case WatchEventKind::ModifyAny:
    case WatchEventKind::ModifyData:
        return PendingKind::Modified;
    case WatchEventKind::ModifyName:
        // The count is taken after filtering, so a rename from "a.md.tmp" to "a.md" arrives with
        // one path and becomes Unpaired for "a.md" instead of a move.
        return tracked_paths >= 2 ? PendingKind::Moved : PendingKind::Unpaired;
    case WatchEventKind::RemoveAny:
    case WatchEventKind::RemoveFile:
    case WatchEventKind::RemoveFolder:
        return PendingKind::Deleted;
    case WatchEventKind::CreateOther:
    case WatchEventKind::ModifyMetadata:
    case WatchEventKind::ModifyOther:
    case WatchEventKind::RemoveOther:
    case WatchEventKind::Access:
    case WatchEventKind::Any:
    case WatchEventKind::Other:
        return std::nullopt;
    }
    return std::nullopt;
}

PendingKind merged_kind(std::optional<PendingKind> entry, PendingKind incoming)
{
    // Only an incoming modification depends on what the entry already holds; every other kind wins
    // outright.
    if (incoming != PendingKind::Modified || !entry)
        return incoming;
    switch (*entry) {
    case PendingKind::Created:
    case PendingKind::Moved:
    case PendingKind::Unpaired:
        return *entry;
    case PendingKind::Modified:
    case PendingKind::Deleted:
        return PendingKind::Modified;
    }
    return incoming;
}

} // namespace

bool is_tracked_event_path(const std::filesystem::path& path)
{
    // Whole components are compared, so ".github" does not match ".git".
    for (const auto& component : path) {
        const std::string& text = component.native();
        if (text == ".git" || text == ".config" || text == "node_modules")
            return false;
    }
    const std::string name = path.filename().native();
    // A name that is empty or not valid UTF-8 skips the name rules below and stays tracked.
    if (name.empty() || !utf8::is_valid(name))
        return true;
    if (name == "4913" || name == ".DS_Store" || name == "Thumbs.db")
        return false;
    for (std::string_view suffix : {".swp", ".swo", ".swx", ".tmp", "~"})
        if (name.ends_with(suffix))
            return false;
    return true;
}

void ChangeCoalescer::add(const WatchEvent& event, Clock::time_point at)
{
    std::vector<std::filesystem::path> tracked;
    for (const auto& path : event.paths)
        if (is_tracked_event_path(path))
            tracked.push_back(path);
    if (tracked.empty())
        return;
    const std::optional<PendingKind> kind = classify(event.kind, tracked.size());
    if (!kind)
        return;
    if (*kind == PendingKind::Moved) {
        // The entry is keyed by the new path and remembers the old one; paths after the second are
        // ignored.
        merge(tracked[1], PendingKind::Moved, tracked[0], tracked[1], at);
        return;
    }
    for (const auto& path : tracked)
        merge(path, *kind, {}, {}, at);
}

void ChangeCoalescer::merge(const std::filesystem::path& target, PendingKind kind, const std::filesystem::path& from,
                            const std::filesystem::path& to, Clock::time_point at)
{
    auto found = m_pending.find(target);
    if (found == m_pending.end()) {
        m_pending.emplace(target, PendingChange{kind, from, to, at});
        return;
    }
    PendingChange& entry = found->second;
    const PendingKind next = merged_kind(entry.kind, kind);
    // True when the kind changes or a new move arrives. With a move a to c pending, a move b to c
    // puts a into `earlier_paths` and b into `from`. A modification of c leaves the kind at Moved,
    // so the paths stay and only the time advances.
    if (next != entry.kind || kind == PendingKind::Moved) {
        if (entry.kind == PendingKind::Moved && !entry.from.empty() && entry.from != from)
            entry.earlier_paths.push_back(entry.from);
        // A kind that replaces the entry brings its own paths (only a move has any).
        entry.from = from;
        entry.to = to;
    }
    entry.kind = next;
    entry.last_seen = at;
}

std::vector<SettledChange> ChangeCoalescer::settle(Clock::time_point now,
                                                   const std::function<bool(const std::filesystem::path&)>& exists)
{
    std::vector<SettledChange> settled;
    for (auto entry = m_pending.begin(); entry != m_pending.end();) {
        // An event stamped later than `now` counts as zero quiet time, so the entry waits instead
        // of yielding a negative duration.
        const auto quiet = now > entry->second.last_seen ? now - entry->second.last_seen : Clock::duration::zero();
        if (quiet < kQuietTime) {
            ++entry;
            continue;
        }
        SettledChange change;
        change.path = entry->first;
        change.earlier_paths = std::move(entry->second.earlier_paths);
        switch (entry->second.kind) {
        case PendingKind::Created:
            change.kind = FileChangeType::Created;
            break;
        case PendingKind::Modified:
            change.kind = FileChangeType::Modified;
            break;
        case PendingKind::Deleted:
            change.kind = FileChangeType::Deleted;
            break;
        case PendingKind::Moved:
            change.kind = FileChangeType::Moved;
            change.from = entry->second.from;
            break;
        case PendingKind::Unpaired:
            // Existence is asked at settling time, not when the event came, so the answer reflects
            // the path after the burst is over.
            change.kind = exists(entry->first) ? FileChangeType::Created : FileChangeType::Deleted;
            break;
        }
        settled.push_back(std::move(change));
        // Erasing yields the next entry, which is why the loop header has no increment.
        entry = m_pending.erase(entry);
    }
    return settled;
}

} // namespace ostrel
