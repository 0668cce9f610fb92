#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace ostrel {

class Statement;

// The columns a query selects to produce `DraftSnapshot` rows, in the order the mapping reads them
// (positions 0 to 9).
inline constexpr std::string_view DRAFT_SNAPSHOT_COLUMNS =
    "virtual_path, title, frontmatter, extension, target_folder, document_id, content, updated_at, closed_at, import_id";

// The cached editor buffer of one unsaved (virtual://) tab: one row of `draft_snapshots`.
struct DraftSnapshot {
    std::string virtual_path;
    std::string title;
    std::string frontmatter;
    std::string extension;
    std::string target_folder;
    std::optional<std::string> document_id;
    std::optional<std::string> import_id;
    std::string content;
    std::string updated_at;
    std::optional<std::string> closed_at;

    bool operator==(const DraftSnapshot&) const = default;
};

// Maps the current row of a query over `DRAFT_SNAPSHOT_COLUMNS`; fails with SQLite's column-type
// error when a required column is NULL or of another type.
Result<DraftSnapshot> draft_snapshot_from_sql(const Statement& row);

// The JSON object for the page: ten camelCase keys in field order (`importId` after `documentId`),
// null for absent values.
nlohmann::ordered_json to_json(const DraftSnapshot& snapshot);
inline void to_json(nlohmann::ordered_json& out, const DraftSnapshot& snapshot) { out = to_json(snapshot); }

} // namespace ostrel
