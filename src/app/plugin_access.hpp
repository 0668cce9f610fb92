#pragma once

// Which of the shell's operations the page may call. The table is fixed at build time: every
// operation the main window is granted, each with the window and origin it is granted to. A call
// that the table does not allow is refused before anything runs.

#include <map>
#include <string>
#include <vector>

#include "shell/invocation.hpp"
#include "util/result.hpp"

namespace ostrel {

// Where a grant applies: the page of the application's own origin in a window whose label matches.
struct PluginGrant {
    bool local_origin = true;                      // no grant is for a remote origin
    std::vector<std::string> window_patterns;      // glob patterns over window labels
};

// Full operation name ("plugin:window|close") -> its grants, sorted by name.
using PluginAccessTable = std::map<std::string, std::vector<PluginGrant>>;

// The resolved table the program is built with.
const PluginAccessTable& plugin_access_table();

// Succeeds when `table` lets `caller` run `operation`; otherwise the refusal the page gets.
Result<void> check_plugin_access(const PluginAccessTable& table, const std::string& operation, const InvocationCaller& caller);

// The refusal text of an operation that the access lists do not allow.
std::string plugin_access_refusal(const std::string& operation);

} // namespace ostrel
