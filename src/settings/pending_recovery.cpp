#include "settings/pending_recovery.hpp"

namespace ostrel {

nlohmann::ordered_json to_json(const PendingRecovery& recovery)
{
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["backup_path"] = recovery.backup_path;
    object["error"] = recovery.error;
    object["salvageable_roots"] = recovery.salvageable_roots;
    return object;
}

} // namespace ostrel
