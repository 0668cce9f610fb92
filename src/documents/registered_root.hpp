#pragma once

// The check that a folder the page names is one of the user's workspace roots, before a command
// creates a document in it.

#include <string>
#include <string_view>

#include "settings/ostrel_config.hpp"
#include "util/result.hpp"

namespace ostrel::documents {

// The configured root that `path` names, as the settings store it (the folder the workspace scan
// walks): a stored root equal to `path` component by component, or the same folder once both are
// canonicalised. Otherwise logs the warning
// "not a registered workspace root: <path>" and fails with
// "Path is not a registered workspace root: <path>"; fails with the settings' error when they
// cannot be loaded.
Result<std::string> require_registered_root(const OstrelConfig& config, std::string_view path);

} // namespace ostrel::documents
