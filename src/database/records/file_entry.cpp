/*
 * Writes one file's description as a JSON object, its keys in the order of the assignments.
 */
#include "database/records/file_entry.hpp"

namespace ostrel {

nlohmann::ordered_json to_json(const FileEntry& entry)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["path"] = entry.path;
    out["name"] = entry.name;
    out["size"] = entry.size;
    out["modifiedAt"] = entry.modified_at;
    out["isIndexed"] = entry.is_indexed;
    return out;
}

} // namespace ostrel
