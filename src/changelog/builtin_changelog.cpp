/*
 * Parses the bundled change log once and serves every later request from that one object. The
 * current entry is looked up in it by the running version.
 */
#include "changelog/builtin_changelog.hpp"

#include <cstdio>
#include <cstdlib>

#include "bundled/changelog.hpp"
#include "util/log.hpp"

namespace ostrel {

std::string_view running_version() { return OSTREL_RUNNING_VERSION; }

const Changelog& builtin_changelog()
{
    // A function-local static is initialised once; concurrent first callers wait for it.
    static const Changelog log = [] {
        auto parsed = parse_changelog(bundled::changelog_yaml());
        if (!parsed) {
            std::string message = str_cat("bundled changelog.yaml is invalid: ", parsed.error().message());
            log::get("ostrel_lib::changelog")->critical("{}", message);
            // The message goes to both the log and the standard error stream before abort, which
            // ends the process without unwinding.
            std::fprintf(stderr, "%s\n", message.c_str());
            std::abort();
        }
        return std::move(*parsed);
    }();
    return log;
}

CurrentChangelog current_changelog_entry()
{
    return CurrentChangelog{std::string(running_version()), find_changelog_entry(builtin_changelog(), running_version())};
}

} // namespace ostrel
