/*
 * Turns stored root texts into canonical folder paths and uses these to vet a new root, drop
 * repeats, and tell which root a path belongs to and whether it is indexed. The common route is
 * `resolve_root_path`: expand a leading "~", canonicalize, then normalise the text. No result is
 * kept here, so each call resolves again and a root that resolved earlier may fail later. Most
 * functions skip a root that does not resolve instead of failing.
 */
#include "settings/workspace_roots.hpp"

#include <cstdlib>
#include <set>
#include <system_error>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include "util/workspace_path.hpp"

namespace ostrel {

namespace {

// The home folder of the user `name` from the password database, or none.
std::optional<std::filesystem::path> home_of_user(const std::string& name)
{
    long size_hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // `sysconf` gives -1 when it has no limit to report, hence the fallback size. The strings of
    // `entry` point into this buffer, so the folder is copied into a path before returning. An
    // unknown user is a zero return with `found` null, so both are tested.
    std::vector<char> buffer(size_hint > 0 ? static_cast<std::size_t>(size_hint) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir
        || found->pw_dir[0] != '/')
        return std::nullopt;
    return std::filesystem::path(found->pw_dir);
}

// Looks up the real user id, so it works without any environment variable.
std::optional<std::filesystem::path> home_of_current_user()
{
    long size_hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_hint > 0 ? static_cast<std::size_t>(size_hint) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir
        || found->pw_dir[0] != '/')
        return std::nullopt;
    return std::filesystem::path(found->pw_dir);
}

// Joining a path with an absolute one discards the left side: home / "/x" would be "/x". Callers
// strip the slashes first to stay below the home folder.
std::string_view without_leading_slashes(std::string_view text)
{
    while (text.starts_with('/'))
        text.remove_prefix(1);
    return text;
}

// The expansion of a path that begins with "~", or none when its home folder cannot be told.
std::optional<std::filesystem::path> expand_tilde(std::string_view path, const std::optional<std::filesystem::path>& home)
{
    if (path == "~" || path.starts_with("~/")) {
        if (!home)
            return std::nullopt;
        std::string_view rest = path;
        // Repeated prefixes collapse: "~/~/x" leaves "x" and "~/~" leaves "~", which the next test
        // empties, giving the home folder itself.
        while (rest.starts_with("~/"))
            rest.remove_prefix(2);
        if (rest == "~")
            rest = {};
        rest = without_leading_slashes(rest);
        return rest.empty() ? *home : *home / std::filesystem::path(std::string(rest));
    }
    // "~name" and "~name/rest": another user's home folder, as the shell reads it.
    const auto slash = path.find('/');
    // For "~bob/x" the slash is at 4, so the name is the 3 characters "bob".
    const std::string name(path.substr(1, slash == std::string_view::npos ? std::string_view::npos : slash - 1));
    auto user_home = home_of_user(name);
    if (!user_home)
        return std::nullopt;
    if (slash == std::string_view::npos)
        return *user_home;
    const auto rest = without_leading_slashes(path.substr(slash));
    return rest.empty() ? *user_home : *user_home / std::filesystem::path(std::string(rest));
}

std::string canonical_text(const std::filesystem::path& path) { return normalize_path_string(path_text(path)); }

} // namespace

// Rewrites only relative roots; empty, absolute and "~" texts stay as they are. The work is purely
// lexical, so the folder need not exist and links are not followed: "../notes/" under "/data/app"
// becomes "/data/notes". The size test keeps a bare "/" from being emptied.
void anchor_relative_roots(std::vector<WorkspaceRoot>& roots, const std::filesystem::path& folder)
{
    std::error_code ignored;
    const std::filesystem::path base = folder.is_absolute() ? folder : std::filesystem::absolute(folder, ignored);
    for (WorkspaceRoot& root : roots) {
        if (root.path.empty() || root.path.starts_with('/') || root.path.starts_with('~'))
            continue;
        std::string anchored = (base / root.path).lexically_normal().string();
        while (anchored.size() > 1 && anchored.ends_with('/'))
            anchored.pop_back();
        root.path = std::move(anchored);
    }
}

std::vector<WorkspaceRoot> distinct_roots(std::vector<WorkspaceRoot> roots)
{
    std::set<std::string> folders;
    std::vector<WorkspaceRoot> distinct;
    for (WorkspaceRoot& root : roots) {
        const auto folder = resolve_root_path(root.path);
        // The first root of a folder wins and keeps its indexing flag. A root that does not
        // resolve is kept too, keyed by its raw text behind a newline so that the key cannot equal
        // a canonical path, which begins with "/".
        if (folders.insert(folder ? *folder : "\n" + root.path).second)
            distinct.push_back(std::move(root));
    }
    return distinct;
}

std::string format_root_error(const RootError& error)
{
    switch (error.kind) {
    case RootError::Kind::AlreadyExists: return str_cat("Root already exists: ", error.path);
    case RootError::Kind::NotFound: return str_cat("Root not found: ", error.path);
    case RootError::Kind::NotADirectory: return str_cat("Path is not a directory: ", error.path);
    case RootError::Kind::DoesNotExist: return str_cat("Path does not exist: ", error.path);
    case RootError::Kind::Nested:
        // `path` is the inner folder and `outer` the outer one, whichever is new. Adding "/a" over
        // an existing "/a/b" reads "/a contains existing root /a/b".
        if (error.new_is_outer)
            return str_cat("Nested root: ", error.outer, " contains existing root ", error.path);
        return str_cat("Nested root: ", error.path, " is inside existing root ", error.outer);
    }
    return {};
}

std::optional<std::filesystem::path> home_folder()
{
    // An empty or relative HOME is ignored in favour of the password database.
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return std::filesystem::path(home);
    return home_of_current_user();
}

std::filesystem::path expand_home_prefix(std::string_view path) { return expand_home_prefix(path, home_folder()); }

std::filesystem::path expand_home_prefix(std::string_view path, const std::optional<std::filesystem::path>& home)
{
    if (!path.starts_with('~'))
        return std::filesystem::path(std::string(path));
    // An unknown home folder leaves the text unexpanded here, whereas `resolve_root_path` fails.
    return expand_tilde(path, home).value_or(std::filesystem::path(std::string(path)));
}

Result<std::string> resolve_root_path(std::string_view path) { return resolve_root_path(path, home_folder()); }

Result<std::string> resolve_root_path(std::string_view path, const std::optional<std::filesystem::path>& home)
{
    std::filesystem::path expanded(std::string{path});
    if (path.starts_with('~')) {
        auto found = expand_tilde(path, home);
        if (!found)
            return fail("Could not find home directory");
        expanded = std::move(*found);
    }
    auto canonical = canonicalize_path(expanded);
    if (!canonical)
        return fail("Failed to resolve path '", path, "': ", canonical.error().message());
    return canonical_text(*canonical);
}

std::variant<std::string, RootError> validate_new_root(const std::vector<WorkspaceRoot>& existing, std::string_view path)
{
    auto resolved = resolve_root_path(path);
    // Every resolution failure, an unknown home folder included, is reported as DoesNotExist with
    // the text as given.
    if (!resolved)
        return RootError{RootError::Kind::DoesNotExist, std::string(path)};
    const std::string canonical = std::move(*resolved);
    std::error_code error;
    if (!std::filesystem::is_directory(canonical, error))
        return RootError{RootError::Kind::NotADirectory, canonical};

    const auto resolved_existing = resolve_roots(existing);
    // Equality is checked against all roots before nesting. With "/a" and "/a/b" existing, a new
    // "/a/b" is thus a repeat, not a folder nested in "/a".
    for (const auto& root : resolved_existing)
        if (paths_equal(root.path, canonical))
            return RootError{RootError::Kind::AlreadyExists, std::string(path)};
    for (const auto& root : resolved_existing) {
        if (path_starts_with(canonical, root.path))
            return RootError{RootError::Kind::Nested, canonical, root.path};
        if (path_starts_with(root.path, canonical))
            return RootError{RootError::Kind::Nested, root.path, canonical, true};
    }
    return canonical;
}

// Keeps the order but drops roots that do not resolve, so positions may differ from those in
// `roots`.
ResolvedRoots resolve_roots(const std::vector<WorkspaceRoot>& roots)
{
    ResolvedRoots resolved;
    for (const auto& root : roots)
        if (auto canonical = resolve_root_path(root.path))
            resolved.push_back({std::move(*canonical), root.indexing});
    return resolved;
}

std::vector<std::string> resolved_root_paths(const std::vector<WorkspaceRoot>& roots, RootSelection selection)
{
    std::vector<std::string> paths;
    for (const WorkspaceRoot& root : roots) {
        // Tested first, so that roots left out are not resolved at all.
        if (selection == RootSelection::IndexingOn && !root.indexing)
            continue;
        if (auto canonical = resolve_root_path(root.path))
            paths.push_back(std::move(*canonical));
    }
    return paths;
}

std::vector<std::string> root_paths(const ResolvedRoots& roots)
{
    std::vector<std::string> paths;
    paths.reserve(roots.size());
    for (const ResolvedRoot& root : roots)
        paths.push_back(root.path);
    return paths;
}

bool is_path_indexing_enabled(const ResolvedRoots& roots, std::string_view path)
{
    std::string candidate;
    // A path that does not resolve, such as a deleted file, is still matched by its expanded,
    // normalised text.
    if (auto canonical = resolve_root_path(path))
        candidate = std::move(*canonical);
    else
        candidate = canonical_text(expand_home_prefix(path));

    auto found = find_root_for_path(candidate, root_paths(roots));
    if (!found)
        return false;
    // The search continues past a matching root with indexing off, so if the same folder is listed
    // twice, one enabled entry is enough.
    for (const auto& root : roots)
        if (root.indexing && paths_equal(root.path, *found))
            return true;
    return false;
}

// Resolves all roots on each call; for many paths, resolve them once and use
// `is_path_indexing_enabled`.
bool should_index_path(const std::vector<WorkspaceRoot>& roots, std::string_view path)
{
    return is_path_indexing_enabled(resolve_roots(roots), path);
}

// Gives the first matching root in its stored spelling, so the caller can find the entry:
// "/home/u/notes" may return "~/notes". Texts are compared before resolving, so a root whose
// folder is gone can still be found by the text it was stored with.
std::optional<std::string> find_configured_root(const std::vector<WorkspaceRoot>& roots, std::string_view path)
{
    const std::string normal_path = normalize_path_string(path);
    const auto resolved_path = resolve_root_path(path);
    for (const WorkspaceRoot& root : roots) {
        const std::string normal_root = normalize_path_string(root.path);
        if (path_components(normal_root) == path_components(normal_path))
            return root.path;
        const auto resolved_root = resolve_root_path(root.path);
        if (!resolved_root)
            continue;
        if (paths_equal(*resolved_root, path) || (resolved_path && paths_equal(*resolved_root, *resolved_path)))
            return root.path;
    }
    return std::nullopt;
}

} // namespace ostrel
