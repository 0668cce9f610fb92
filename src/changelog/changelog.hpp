#pragma once

// The release notes: one YAML document, a mapping with the key `versions`, a list of entries in
// file order (by convention oldest first; nothing depends on the order).
//
//   versions:
//     - version: '1.6.0'
//       date: '2026-10-31'
//       summary: 'One sentence.'        # optional
//       maintenance: true               # optional, false when absent
//       changes:                        # may be empty
//         - type: fixed                 # added, changed, fixed or removed
//           text: 'One line for the user.'

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace ostrel {

enum class ChangeType { Added, Changed, Fixed, Removed };

// "added", "changed", "fixed", "removed".
std::string_view change_type_name(ChangeType type);

struct Change {
    ChangeType type = ChangeType::Added;
    std::string text;

    bool operator==(const Change&) const = default;
};

struct ChangelogEntry {
    std::string version; // exactly as written, compared byte for byte with the running version
    std::string date;    // year-month-day as written; never interpreted
    std::optional<std::string> summary;
    bool maintenance = false;
    std::vector<Change> changes;

    bool operator==(const ChangelogEntry&) const = default;
};

struct Changelog {
    std::vector<ChangelogEntry> versions;
};

// The release of the running program and its entry, when the log has one.
struct CurrentChangelog {
    std::string version;
    std::optional<ChangelogEntry> entry;
};

// Reads exactly one YAML document. Unknown keys are skipped with their values; a field twice, a
// missing required field, a `type` outside the four names, a value of the wrong kind ("struct
// Changelog", "struct ChangelogEntry", "struct Change"), an empty text or a second document fail
// with "parsing changelog.yaml: " and the reader's message. Nothing of a failed read is kept.
Result<Changelog> parse_changelog(std::string_view text);

// The page's forms: {"type", "text"}; {"version", "date", ["summary",] "maintenance",
// "changes"}, "summary" left out when absent; {"version", "entry"}, "entry" null when absent.
nlohmann::ordered_json to_json(const Change& change);
nlohmann::ordered_json to_json(const ChangelogEntry& entry);
nlohmann::ordered_json to_json(const CurrentChangelog& current);

// The first entry of `log` whose version equals `version` byte for byte, copied; none otherwise.
std::optional<ChangelogEntry> find_changelog_entry(const Changelog& log, std::string_view version);

} // namespace ostrel
