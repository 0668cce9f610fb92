/*
 * Maps a row of `draft_snapshots` to a record, and the record to JSON for the page. Reading
 * follows the column order of `DRAFT_SNAPSHOT_COLUMNS`, while writing follows the field order of
 * the struct, and the two orders differ.
 */
#include "database/records/draft_snapshot.hpp"

#include "database/records/json_fields.hpp"
#include "database/statement.hpp"

namespace ostrel {

// Needs a statement that already stands on a row; the first column that cannot be read ends the
// mapping with its error.
Result<DraftSnapshot> draft_snapshot_from_sql(const Statement& row)
{
    DraftSnapshot snapshot;
    snapshot.virtual_path = OSTREL_TRY(row.get<std::string>(0));
    snapshot.title = OSTREL_TRY(row.get<std::string>(1));
    snapshot.frontmatter = OSTREL_TRY(row.get<std::string>(2));
    snapshot.extension = OSTREL_TRY(row.get<std::string>(3));
    snapshot.target_folder = OSTREL_TRY(row.get<std::string>(4));
    snapshot.document_id = OSTREL_TRY(row.get<std::optional<std::string>>(5));
    snapshot.content = OSTREL_TRY(row.get<std::string>(6));
    snapshot.updated_at = OSTREL_TRY(row.get<std::string>(7));
    snapshot.closed_at = OSTREL_TRY(row.get<std::optional<std::string>>(8));
    // Last in the column list, hence position 9, although the field comes right after
    // `document_id` in the struct.
    snapshot.import_id = OSTREL_TRY(row.get<std::optional<std::string>>(9));
    return snapshot;
}

nlohmann::ordered_json to_json(const DraftSnapshot& snapshot)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["virtualPath"] = snapshot.virtual_path;
    out["title"] = snapshot.title;
    out["frontmatter"] = snapshot.frontmatter;
    out["extension"] = snapshot.extension;
    out["targetFolder"] = snapshot.target_folder;
    out["documentId"] = optional_to_json(snapshot.document_id);
    // Placed by field order, not by its read position.
    out["importId"] = optional_to_json(snapshot.import_id);
    out["content"] = snapshot.content;
    out["updatedAt"] = snapshot.updated_at;
    out["closedAt"] = optional_to_json(snapshot.closed_at);
    return out;
}

} // namespace ostrel
