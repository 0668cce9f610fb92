#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace ostrel {

// A damaged settings file set aside as `settings.yaml.backup` and awaiting the user's decision
// (restore what can be salvaged, or dismiss). While one is recorded, work that would act on the
// default roots holds back.
struct PendingRecovery {
    std::string backup_path;          // The backup file's path as shown to the user.
    std::string error;                // Why the settings file was unreadable (one line).
    std::uint64_t salvageable_roots = 0; // Roots the salvage reader finds in the backup.

    bool operator==(const PendingRecovery&) const = default;
};

// The page's form: {"backup_path", "error", "salvageable_roots"} in this order.
nlohmann::ordered_json to_json(const PendingRecovery& recovery);

} // namespace ostrel
