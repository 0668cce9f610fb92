/*
 * Compares a path given to a command with the configured workspace roots, either requiring that it
 * is one or refusing to let one be moved away. The first test loads the settings and passes on a
 * load failure; the second works on resolved roots and falls back to the default settings.
 */
#include "document_files/moves/registered_root.hpp"

#include "document_files/moves/moves_log.hpp"
#include "settings/settings_store.hpp"
#include "settings/workspace_roots.hpp"
#include "util/workspace_path.hpp"

namespace ostrel::file_moves {

Result<void> require_registered_root(const OstrelConfig& config, std::string_view path)
{
    const UserConfig settings = OSTREL_TRY(load_user_config(config));
    if (find_configured_root(settings.workspaces.roots, path))
        return ok();
    moves_log()->warn("not a registered workspace root: {}", path);
    return fail("Path is not a registered workspace root: ", display_file_name(path));
}

namespace {

// The canonical place `path` names without following its last component; nothing when its folder
// does not resolve (then it is no root either).
std::optional<std::string> place_of(std::string_view text)
{
    std::filesystem::path path = std::filesystem::path(std::string(text)).lexically_normal();
    // A trailing slash leaves an empty last component, so "/home/a/notes/" is cut to
    // "/home/a/notes" before its name is taken.
    if (path.filename().empty() && path.has_parent_path() && path != path.root_path())
        path = path.parent_path();
    // These forms have no last name of their own to keep, so the whole path is resolved.
    if (path.filename() == ".." || path.filename() == "." || path == path.root_path()) {
        auto whole = canonicalize_path(path);
        return whole ? std::optional(path_text(*whole)) : std::nullopt;
    }
    auto folder = canonicalize_path(path.has_parent_path() ? path.parent_path() : std::filesystem::path("."));
    if (!folder)
        return std::nullopt;
    return path_text(*folder / path.filename());
}

} // namespace

Result<void> refuse_workspace_root(const OstrelConfig& config, std::string_view path)
{
    const auto place = place_of(path);
    if (!place)
        return ok();
    for (const std::string& root : category_roots(config)) {
        // True for the root itself and for folders above it: with the root "/home/a/notes", the
        // place "/home/a" is refused and "/home/a/notes/2024" passes.
        if (!path_starts_with(root, *place))
            continue;
        moves_log()->warn("refused to move the workspace root {} (asked for {})", root, path);
        return fail(kWorkspaceRootRefusal, display_file_name(path));
    }
    return ok();
}

std::vector<std::string> category_roots(const OstrelConfig& config)
{
    const UserConfig settings = read_user_config(config).value_or(default_user_config());
    std::vector<std::string> roots;
    for (const ResolvedRoot& root : resolve_roots(settings.workspaces.roots))
        roots.push_back(root.path);
    return roots;
}

} // namespace ostrel::file_moves
