#pragma once

// The system's own files, which page commands may neither write nor read however the user's
// workspace roots are laid out (the application data folder may well lie inside a root):
// - in the application data folder, the files named settings.yaml (and its backups),
//   gesture-opens.json, ostrel.db (and -wal, -shm), prompts.yaml, restore-pending,
//   deeplink-security.yaml, install_uuid, secrets.db and trust.yaml, in any letter case, with
//   anything after a "." or "-" that follows the name, and their temporary files (the same names
//   after a leading ".");
// - the trust registry (trust.yaml, the folder trust and everything in it);
// - the secrets folder (the folder "ostrel" of the configuration folder, holding secrets.db and
//   its key) and everything in it.
// For writes, the application data folder and the secrets folder themselves, and every folder
// above them, are protected too (moving or deleting one would take the files with it).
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

// True when `path`, whose parent is `app_data_dir` (compared by components), is named as one of
// the internal files above.
bool is_internal_app_file(std::string_view app_data_dir, std::string_view path);

// True when page commands may not write `path`.
bool is_protected_app_path(const ProtectedPlaces& places, const std::filesystem::path& path);
// The same for a `path` that the caller resolved already (`resolved_path`, from
// resolve_guarded_path), so that a check that needs the resolved path itself resolves it once.
bool is_protected_app_path(const ProtectedPlaces& places, const std::filesystem::path& path,
                           const std::optional<std::filesystem::path>& resolved_path);

// The same against places resolved already.
bool is_protected_app_path(const ResolvedPlaces& places, const std::filesystem::path& path,
                           const std::optional<std::filesystem::path>& resolved_path);

// True when page commands may not read `path`.
bool is_protected_from_reading(const ProtectedPlaces& places, const std::filesystem::path& path);
// The same against places resolved already.
bool is_protected_from_reading(const ResolvedPlaces& places, const std::filesystem::path& path);

} // namespace ostrel
