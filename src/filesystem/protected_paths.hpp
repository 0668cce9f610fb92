#pragma once

// The system's own files, which page commands and the model's tools may neither write nor read,
// list or describe however the user's workspace roots are laid out (the application data folder
// may well lie inside a root):
// - the application data folder and everything in it (the database, the settings and their
//   backups, the log, the window state, the bridge sessions, the recipes, the models, the chat
//   pictures, the trust registry, the import staging, the prompt overrides, ...), whatever it
//   holds now or later, in any letter case of its folder's name;
// - the secrets folder (the folder "ostrel" of the configuration folder, holding secrets.db and
//   its key) and everything in it.
// Two places inside the application data folder are the page's to open itself:
// - what the folder "templates" holds: the user's template library, whose files open as editor
//   tabs, are shown in the file manager and serve as playbooks (its folder itself stays own);
// - for reading only, the pictures of a staged import,
//   "import-staging/<import id>/assets/img-<12 hexadecimal digits>.<png|jpg|gif|webp>", which the
//   editor shows in an imported draft.
// The commands of the recipe folder, the recipe editor, the prompt overrides and the template
// library reach their files by their own rules (ids and folder names, not paths the page names).
// For writes, every folder above the two folders is protected too (moving or deleting one would
// take the files with it).
//
// Paths are resolved first (links followed; a path that does not exist yet by its nearest
// existing folder), so no link or "." spelling leads around the test.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

// resolve_guard_path, and for a link that points to nothing yet the place it points to (a writer
// that follows the link would create the file there).
std::optional<std::filesystem::path> resolve_guarded_path(const std::filesystem::path& path);

struct ProtectedPlaces {
    std::filesystem::path app_data_dir;
    std::optional<std::filesystem::path> secrets_dir;
};

// The protected places resolved (links followed), for the checks that test many paths against
// them: the checks of one call resolve them once (see write_guard_call.hpp). Each folder keeps its
// text as given beside, for a path or folder that cannot be resolved.
struct ResolvedPlaces {
    std::string app_data_dir;                      // as given, normalised
    std::optional<std::string> app_data_resolved;  // nothing when it cannot be resolved
    std::optional<std::string> secrets_dir;        // resolved, else as given; nothing without one
};

ResolvedPlaces resolve_places(const ProtectedPlaces& places);

// True when `path` (a resolved, normalised text) lies in the folder `app_data_dir` or is that
// folder, compared component by component and without regard to letter case, and is none of the
// places the page opens itself (`for_reading`: the pictures of a staged import count as such).
bool is_in_app_data_folder(std::string_view app_data_dir, std::string_view path, bool for_reading);

// True when page commands may not write `path`.
bool is_protected_app_path(const ProtectedPlaces& places, const std::filesystem::path& path);
// The same for a `path` that the caller resolved already (`resolved_path`, from
// resolve_guarded_path), so that a check that needs the resolved path itself resolves it once.
bool is_protected_app_path(const ProtectedPlaces& places, const std::filesystem::path& path,
                           const std::optional<std::filesystem::path>& resolved_path);

// The same against places resolved already.
bool is_protected_app_path(const ResolvedPlaces& places, const std::filesystem::path& path,
                           const std::optional<std::filesystem::path>& resolved_path);

// True when page commands may not read, list or describe `path`.
bool is_protected_from_reading(const ProtectedPlaces& places, const std::filesystem::path& path);
// The same against places resolved already.
bool is_protected_from_reading(const ResolvedPlaces& places, const std::filesystem::path& path);

} // namespace ostrel
