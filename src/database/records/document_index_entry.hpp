#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace ostrel {

class Statement;

// The columns a query selects to produce `DocumentIndexEntry` rows, in the order the mapping reads
// them (positions 0 to 17).
inline constexpr std::string_view DOCUMENT_INDEX_COLUMNS =
    "id, file_path, file_name, file_hash, file_size, file_modified_at, title, category, tags, summary, "
    "word_count, index_status, embed_status, last_indexed_at, last_embedded_at, index_error, created_at, "
    "updated_at";

// One row of `document_index` (without `last_accessed`), as the page sees it.
struct DocumentIndexEntry {
    std::string id;
    std::string file_path;
    std::string file_name;
    std::string file_hash;
    std::int64_t file_size = 0;
    std::string file_modified_at;
    std::string title;
    std::optional<std::string> category;
    std::optional<std::vector<std::string>> tags;
    std::optional<std::string> summary;
    std::int32_t word_count = 0;
    std::string index_status;
    std::optional<std::string> embed_status;
    std::optional<std::string> last_indexed_at;
    std::optional<std::string> last_embedded_at;
    std::optional<std::string> index_error;
    std::string created_at;
    std::string updated_at;

    bool operator==(const DocumentIndexEntry&) const = default;
};

// Maps the current row of a query over `DOCUMENT_INDEX_COLUMNS`. Fails with SQLite's column-type
// error when a required column is NULL or of another type; a `tags` text that is not a JSON array
// of strings gives no tags.
Result<DocumentIndexEntry> document_index_row_from_sql(const Statement& row);

// The JSON object for the page: eighteen camelCase keys in field order, null for absent values.
nlohmann::ordered_json to_json(const DocumentIndexEntry& entry);
inline void to_json(nlohmann::ordered_json& out, const DocumentIndexEntry& entry) { out = to_json(entry); }

} // namespace ostrel
