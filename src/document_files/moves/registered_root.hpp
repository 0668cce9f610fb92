#pragma once

// Which workspace roots a command works with: the configured roots as the settings hold them.

#include <string>
#include <string_view>
#include <vector>

#include "settings/ostrel_config.hpp"
#include "util/result.hpp"

namespace ostrel::file_moves {

// Succeeds when `path` names one of the configured workspace roots itself (not a folder inside
// one): a root whose stored text has the same components as `path`, or a root that resolves to
// the folder `path` names or resolves to. The settings are loaded for a command (a damaged file
// is set aside and the defaults used); a failure to load ends the test with its text. Without a
// match: the warning "not a registered workspace root: <path>" and the error
// "Path is not a registered workspace root: <last component of path>".
Result<void> require_registered_root(const OstrelConfig& config, std::string_view path);

inline constexpr std::string_view kWorkspaceRootRefusal =
    "A workspace root cannot be renamed, moved or trashed here; change the workspace roots instead: ";

// Fails with kWorkspaceRootRefusal + the last component of `path` when `path` names a configured
// root that resolves, or a folder holding one: moving or trashing it would take the root with it.
// Roots change only through the root commands. The path's folder is resolved, its last component
// is not, so a link that points at a root is only a link. Settings that cannot be read give no
// roots, as for category_roots.
Result<void> refuse_workspace_root(const OstrelConfig& config, std::string_view path);

// The canonical paths of the configured roots that resolve, in the settings' order, for the
// category of a moved document. Settings that cannot be read give no roots (so every category
// is NULL); the file is never repaired or written here.
std::vector<std::string> category_roots(const OstrelConfig& config);

} // namespace ostrel::file_moves
