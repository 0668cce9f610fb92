#pragma once

// The change log compiled into the program and the entry of the running release.

#include <string_view>

#include "changelog/changelog.hpp"

namespace ostrel {

// The version of this build, the one the shell configuration declares ("1.6.1").
std::string_view running_version();

// The built-in log, parsed on the first call (concurrent first callers wait for that one parse)
// and kept, read-only, for the life of the process. A built-in text that does not parse can only
// come from a defective build: the program stops with "bundled changelog.yaml is invalid: " and
// the parser's message.
const Changelog& builtin_changelog();

// The running version and its entry of the built-in log (none when the log has no such entry).
CurrentChangelog current_changelog_entry();

} // namespace ostrel
