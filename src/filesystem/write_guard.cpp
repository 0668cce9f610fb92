/*
 * Decides which paths may be written, renamed or read, and remembers the user gestures that widen
 * this. A path is resolved first, then turned down if protected, then looked for under the
 * workspace roots and among the granted files and folders; reading also accepts files named in the
 * gesture registry. Opening or picking files feeds the granted set and the registry, which is
 * saved after a change and loaded at start-up. The sets and the registry each have their own
 * mutex, and no method holds two of them at once.
 */
#include "filesystem/write_guard.hpp"

#include <system_error>

#include "filesystem/atomic_write.hpp"
#include "filesystem/file_read.hpp"
#include "util/log.hpp"
#include "util/time_format.hpp"
#include "util/utf8.hpp"
#include "util/workspace_path.hpp"

namespace ostrel {

namespace {

namespace fs = std::filesystem;

auto logger() { return log::get("ostrel_lib::filesystem::write_guard"); }

// The text by which the guard's sets hold a path: normalised, with its components joined by
// single "/" (so "/a//b/" and "/a/b" are one key).
std::string path_key(const fs::path& path)
{
    const std::string text = normalize_path_string(path_text(path));
    std::string key;
    for (std::string_view component : path_components(text)) {
        // For the components "/", "a", "b" the key grows as "/", "/a", "/a/b": the root brings its
        // own separator, so none is added right after it.
        if (component == "/") {
            key += '/';
            continue;
        }
        if (!key.empty() && key.back() != '/')
            key += '/';
        key += component;
    }
    return key;
}

// The text a registry entry holds for a resolved path.
std::string registry_text(const fs::path& resolved) { return normalize_path_string(path_text(resolved)); }

bool has_parent(const fs::path& path) { return !path.empty() && path != path.root_path(); }

bool is_existing_folder(const fs::path& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

} // namespace

WriteGuard::WriteGuard(fs::path registry_file, std::vector<GestureEntry> entries, WriteGuardConfig config)
    : m_config(std::move(config)), m_registry_file(std::move(registry_file)), m_entries(std::move(entries))
{
}

ProtectedPlaces WriteGuard::places() const { return ProtectedPlaces{m_config.app_data_dir, m_config.secrets_dir}; }

std::vector<std::string> WriteGuard::roots() const
{
    // Without a callback no root grants anything; otherwise it is called at each check, so changed
    // roots take effect without rebuilding the guard.
    if (!m_config.workspace_roots)
        return {};
    return m_config.workspace_roots();
}

// An unresolved path is never granted. The files lock is released before the folders lock is
// taken, so the two cannot deadlock.
bool WriteGuard::is_path_granted(const std::optional<fs::path>& resolved, std::span<const std::string> roots) const
{
    if (!resolved)
        return false;
    const std::string key = path_key(*resolved);
    if (find_root_for_path(key, roots))
        return true;
    {
        std::lock_guard lock(m_files_mutex);
        if (m_granted_files.contains(key))
            return true;
    }
    std::lock_guard lock(m_folders_mutex);
    for (const std::string& folder : m_granted_folders)
        if (path_starts_with(key, folder))
            return true;
    return false;
}

// Protection is tested first and wins over every grant, even for a path inside a workspace root.
bool WriteGuard::is_writable(const fs::path& path, const ResolvedPlaces& places, std::span<const std::string> roots) const
{
    const auto resolved = resolve_guarded_path(path);
    return !ostrel::is_protected_app_path(places, path, resolved) && is_path_granted(resolved, roots);
}

bool WriteGuard::is_protected_app_path(const fs::path& path) const { return ostrel::is_protected_app_path(places(), path); }

Result<void> WriteGuard::check_write_allowed(std::span<const fs::path> paths) const
{
    if (paths.empty())
        return ok();
    // Places and roots are worked out once and used for the whole list, so all its paths are
    // judged by the same state. One refused path fails the list; an empty list passes.
    const ResolvedPlaces protected_places = resolve_places(places());
    const std::vector<std::string> workspace_roots = roots();
    for (const fs::path& path : paths)
        if (!is_writable(path, protected_places, workspace_roots))
            return fail(kWriteRefusal);
    return ok();
}

Result<void> WriteGuard::check_write_allowed(const fs::path& path) const
{
    return check_write_allowed(std::span<const fs::path>(&path, 1));
}

bool WriteGuard::is_write_allowed(const fs::path& path) const
{
    return is_writable(path, resolve_places(places()), roots());
}

// Allows only a change of name within the same folder: "/w/a.md" to "/w/b.md" can pass, "/w/a.md"
// to "/w/sub/a.md" cannot. The new name is tested for protection only, while the write permission
// is asked of the old path.
bool WriteGuard::check_rename_allowed(const fs::path& from, const fs::path& to) const
{
    const bool from_has_parent = has_parent(from);
    if (from_has_parent != has_parent(to))
        return false;
    // Compared by components, so doubled separators do not make equal folders differ.
    if (from_has_parent && path_components(from.parent_path().native()) != path_components(to.parent_path().native()))
        return false;
    if (is_protected_app_path(to))
        return false;
    return is_write_allowed(from);
}

// Compares whole texts, so callers must pass the form made by registry_text, not a path_key.
bool WriteGuard::registry_holds(std::string_view path_text) const
{
    std::lock_guard lock(m_registry_mutex);
    for (const GestureEntry& entry : m_entries)
        if (entry.path == path_text)
            return true;
    return false;
}

// Wider than the write check: a file in the registry from an earlier session may be read although
// nothing grants writing to it.
bool WriteGuard::is_read_allowed(const fs::path& path) const
{
    const auto resolved = resolve_guarded_path(path);
    if (ostrel::is_protected_app_path(places(), path, resolved))
        return false;
    if (is_path_granted(resolved, roots()))
        return true;
    return resolved && registry_holds(registry_text(*resolved));
}

// Refuses only the app's own protected files and, unlike is_read_allowed, asks for no root or
// grant.
Result<void> WriteGuard::check_read_allowed(const fs::path& path) const
{
    if (is_own_file(path))
        return fail(kReadRefusal);
    return ok();
}

bool WriteGuard::is_own_file(const fs::path& path) const { return is_protected_from_reading(places(), path); }

// Grants the file for this session and stores it in the registry. The inner block drops the files
// lock before the registry is written to disk.
void WriteGuard::record_open_gesture(const fs::path& path)
{
    auto resolved = resolve_guarded_path(path);
    if (!resolved)
        return;
    {
        std::lock_guard lock(m_files_mutex);
        m_granted_files.insert(path_key(*resolved));
    }
    append_gesture_entry(*resolved);
}

// Renews a grant only for a file the registry already knows, so a call for any other file changes
// nothing. The entry then becomes the newest one.
void WriteGuard::register_opened_file(const fs::path& path)
{
    auto resolved = resolve_guarded_path(path);
    if (!resolved || !registry_holds(registry_text(*resolved)))
        return;
    {
        std::lock_guard lock(m_files_mutex);
        m_granted_files.insert(path_key(*resolved));
    }
    append_gesture_entry(*resolved);
}

// Lasts for this session only, as nothing goes into the registry.
void WriteGuard::grant_file(const fs::path& path)
{
    auto resolved = resolve_guarded_path(path);
    if (!resolved)
        return;
    std::lock_guard lock(m_files_mutex);
    m_granted_files.insert(path_key(*resolved));
}

void WriteGuard::grant_folder(const fs::path& folder)
{
    auto canonical = canonicalize_path(folder);
    if (!canonical)
        return;
    std::lock_guard lock(m_folders_mutex);
    m_granted_folders.insert(path_key(*canonical));
}

// Whatever is not an existing folder, a missing path included, counts as an opened file. Folders
// are only remembered for was_folder_picked; this set is not consulted by the read and write
// checks.
void WriteGuard::grant_picked_paths(std::span<const fs::path> paths)
{
    for (const fs::path& path : paths) {
        if (!is_existing_folder(path)) {
            record_open_gesture(path);
            continue;
        }
        auto canonical = canonicalize_path(path);
        if (!canonical)
            continue;
        std::lock_guard lock(m_picked_mutex);
        m_picked_folders.insert(path_key(*canonical));
    }
}

void WriteGuard::grant_picked_paths(std::span<const std::string> paths)
{
    std::vector<fs::path> converted(paths.begin(), paths.end());
    grant_picked_paths(std::span<const fs::path>(converted));
}

// Matches the picked folder itself, not folders below it.
bool WriteGuard::was_folder_picked(const fs::path& folder) const
{
    auto canonical = canonicalize_path(folder);
    if (!canonical)
        return false;
    std::lock_guard lock(m_picked_mutex);
    return m_picked_folders.contains(path_key(*canonical));
}

std::vector<GestureEntry> WriteGuard::gesture_entries() const
{
    std::lock_guard lock(m_registry_mutex);
    return m_entries;
}

void WriteGuard::append_gesture_entry(const fs::path& resolved)
{
    // Held to the end, the file write included: saves never interleave.
    std::lock_guard lock(m_registry_mutex);
    const std::string text = registry_text(resolved);
    // Opening the newest entry again changes nothing, so both the file write and a new timestamp
    // are skipped.
    if (!m_entries.empty() && m_entries.back().path == text)
        return;
    // Entries run from oldest to newest without duplicates: adding a to [a, b, c] gives [b, c, a].
    std::erase_if(m_entries, [&](const GestureEntry& entry) { return entry.path == text; });
    m_entries.push_back(GestureEntry{text, format_rfc3339(now_utc(), UtcSuffix::PlusZero)});
    // Drops the oldest surplus, normally one entry, or more when the loaded registry was longer
    // than the limit.
    if (m_entries.size() > kMaxGestureEntries)
        m_entries.erase(m_entries.begin(), m_entries.begin() + static_cast<std::ptrdiff_t>(m_entries.size() - kMaxGestureEntries));
    auto serialized = serialize_gesture_registry(m_entries);
    if (!serialized) {
        logger()->warn("gesture registry not serialized: {}", serialized.error().message());
        return;
    }
    // A failed save is only logged: the entry stays in memory, and the next change writes the full
    // list again.
    if (auto written = atomic_write(m_registry_file, *serialized); !written)
        logger()->warn("gesture registry {} not saved: {}", m_registry_file.string(),
                       write_failure_text(written.error()).message());
}

std::unique_ptr<WriteGuard> load_write_guard(const fs::path& registry_file, WriteGuardConfig config)
{
    std::vector<GestureEntry> entries;
    auto text = read_file_bytes(registry_file);
    // A file that cannot be read or is not valid UTF-8 gives an empty registry without a log line;
    // only a parse failure is logged.
    if (text && utf8::is_valid(*text)) {
        auto parsed = parse_gesture_registry(*text);
        if (parsed)
            entries = std::move(*parsed);
        else
            logger()->warn("gesture registry {} unreadable, starting empty: {}", registry_file.string(),
                           parsed.error().message());
    }
    return std::make_unique<WriteGuard>(registry_file, std::move(entries), std::move(config));
}

} // namespace ostrel
