#pragma once

// The write guard: which paths the page's commands may write (and read) on the user's behalf.
//
// A path may be written when it is none of the system's own files (protected_paths.hpp) and
//   - it lies inside a workspace root of the user settings, or
//   - the user granted it by a gesture in this run: opened it through a dialog, dropped it on the
//     window, named it on the command line or in a second launch (record_open_gesture), the page
//     opened a file remembered from an earlier run (register_opened_file), or a command granted
//     it (grant_file) or a folder holding it (grant_folder).
// A dropped folder is only remembered as picked: it grants nothing, but lets the user add it as
// a workspace root (was_folder_picked).
//
// State: four parts, each behind its own mutex, never two held at once:
//   gesture registry  the files opened by a gesture, oldest first, at most 500 after each
//                     append, saved to gesture-opens.json on every change (while its mutex is
//                     held, so saves are serialised and the file always holds one whole state);
//   granted files, granted folders, picked folders: sets for the life of the process.
// Everything only grows; registry entries leave only by the limit or by moving to the newest
// place. The workspace roots are read anew for every test, before any mutex is taken.
//
// All operations may run on any thread at the same time. Grants of paths that do not resolve do
// nothing and say nothing; only the check_ operations report a refusal.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "filesystem/gesture_registry.hpp"
#include "filesystem/protected_paths.hpp"
#include "util/result.hpp"

namespace ostrel {

inline constexpr std::string_view kWriteRefusal =
    "Refusing to write to a path outside the workspace or a file you opened. To keep your changes, use Save As.";
inline constexpr std::string_view kReadRefusal = "Refusing to read a file that the application keeps for itself.";

// The resolved (canonical) paths of the workspace roots, as the user settings hold them at the
// moment of the call; roots that do not resolve are left out, and unreadable settings give none.
using WorkspaceRootsSource = std::function<std::vector<std::string>()>;

struct WriteGuardConfig {
    std::filesystem::path app_data_dir;
    // The folder of secrets.db and its key; protected with everything in it.
    std::optional<std::filesystem::path> secrets_dir;
    // No function: no roots, only explicit grants allow writes.
    WorkspaceRootsSource workspace_roots;
    // The settings file `workspace_roots` reads, when it reads one (start_write_guard sets it): a
    // call that read that file already may hand its roots to its checks (WriteGuardCall).
    std::filesystem::path workspace_roots_file;
};

class WriteGuard {
public:
    WriteGuard(std::filesystem::path registry_file, std::vector<GestureEntry> entries, WriteGuardConfig config);
    WriteGuard(const WriteGuard&) = delete;
    WriteGuard& operator=(const WriteGuard&) = delete;

    // Nothing when every path may be written (an empty list included), else kWriteRefusal for the
    // first that may not.
    Result<void> check_write_allowed(std::span<const std::filesystem::path> paths) const;
    Result<void> check_write_allowed(const std::filesystem::path& path) const;
    bool is_write_allowed(const std::filesystem::path& path) const;

    // Renaming a writable file within its folder, to a name that is not granted itself: true when
    // both paths (as passed) have the same parent folder, the target is not protected, and the
    // source may be written. Other renames need check_write_allowed on both paths.
    bool check_rename_allowed(const std::filesystem::path& from, const std::filesystem::path& to) const;

    // Reading a file to import it: not protected, and writable or remembered in the registry.
    bool is_read_allowed(const std::filesystem::path& path) const;

    // For every command that reads, lists or describes a file the page names: kReadRefusal for
    // the system's own files; the user's documents, wherever they are, may be read.
    Result<void> check_read_allowed(const std::filesystem::path& path) const;
    // Whether check_read_allowed refuses `path`: the probes answer nothing about such a path.
    bool is_own_file(const std::filesystem::path& path) const;

    bool is_protected_app_path(const std::filesystem::path& path) const;

    // The places above as given; resolve_places resolves them (WriteGuardCall does it once per call).
    ProtectedPlaces places() const;

    // Grants the file for this run and remembers it in the registry (as its newest entry).
    void record_open_gesture(const std::filesystem::path& path);
    // When the registry remembers the file: grants it and moves it to the newest place.
    void register_opened_file(const std::filesystem::path& path);
    // Grants the file for this run; nothing is remembered.
    void grant_file(const std::filesystem::path& path);
    // Grants an existing folder and everything under it for this run.
    void grant_folder(const std::filesystem::path& folder);
    // Files and folders the user dropped: each file (or path that is no folder) is recorded as
    // opened by a gesture; each folder is only remembered as picked.
    void grant_picked_paths(std::span<const std::filesystem::path> paths);
    void grant_picked_paths(std::span<const std::string> paths);
    bool was_folder_picked(const std::filesystem::path& folder) const;

    // The registry's entries, oldest first.
    std::vector<GestureEntry> gesture_entries() const;
    const std::filesystem::path& registry_file() const { return m_registry_file; }

private:
    friend class WriteGuardCall;

    std::vector<std::string> roots() const;
    // `resolved`: the path as resolve_guarded_path gives it (nothing when it cannot be resolved).
    bool is_path_granted(const std::optional<std::filesystem::path>& resolved, std::span<const std::string> roots) const;
    bool is_writable(const std::filesystem::path& path, const ResolvedPlaces& places,
                     std::span<const std::string> roots) const;
    bool registry_holds(std::string_view path_text) const;
    void append_gesture_entry(const std::filesystem::path& resolved);

    const WriteGuardConfig m_config;
    const std::filesystem::path m_registry_file;

    mutable std::mutex m_registry_mutex;
    std::vector<GestureEntry> m_entries;

    mutable std::mutex m_files_mutex;
    std::unordered_set<std::string> m_granted_files;

    mutable std::mutex m_folders_mutex;
    std::set<std::string> m_granted_folders;

    mutable std::mutex m_picked_mutex;
    std::unordered_set<std::string> m_picked_folders;
};

// The guard with the registry read from `registry_file`: a file that cannot be read (missing, no
// access, not UTF-8) starts an empty registry silently; one that is no valid registry starts it
// empty with the warning "gesture registry <file> unreadable, starting empty: <error>". Entries
// are taken as read (no limit, no merging until the next append). Writes nothing.
std::unique_ptr<WriteGuard> load_write_guard(const std::filesystem::path& registry_file, WriteGuardConfig config);

} // namespace ostrel
