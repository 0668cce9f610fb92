#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace ostrel {

// One file as the file commands describe it.
struct FileEntry {
    std::string path;
    std::string name;
    std::uint64_t size = 0;
    std::string modified_at;
    bool is_indexed = false;

    bool operator==(const FileEntry&) const = default;
};

// The JSON object for the page: path, name, size, modifiedAt, isIndexed.
nlohmann::ordered_json to_json(const FileEntry& entry);
inline void to_json(nlohmann::ordered_json& out, const FileEntry& entry) { out = to_json(entry); }

} // namespace ostrel
