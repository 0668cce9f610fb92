#pragma once

// Draft snapshots: the back end's copy of the editor buffer of a "virtual://" tab (a document that
// has no file yet), kept in `draft_snapshots` so the tab survives a restart or an accidental close.
// A snapshot is a cache, not a document: apart from its path and its import id the back end never
// interprets a field.
//
// Row lifecycle (who: the draft commands, and the start-up garbage collection):
//   absent --upsert-->         open   (the eight fields, updated_at now, closed_at NULL)
//   open   --upsert-->         open   (every field but the path replaced, updated_at now)
//   closed --upsert-->         open   (as above, closed_at back to NULL)
//   open   --mark closed-->    closed (closed_at now)
//   closed --mark closed-->    closed (unchanged: the first close time stays)
//   any    --delete-->         absent
//   closed --GC, 30 days after closed_at--> absent
// Only open snapshots are listed.

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "database/records/draft_snapshot.hpp"
#include "util/result.hpp"

namespace ostrel {
class Database;
class Statement;
} // namespace ostrel

namespace ostrel::documents {

// The argument `input` of `draft_snapshot_upsert`, fields in declaration order.
struct DraftSnapshotInput {
    std::string virtual_path;
    std::string title;
    std::string frontmatter;
    std::string extension;
    std::string target_folder;
    std::optional<std::string> document_id;
    std::optional<std::string> import_id;
    std::string content;

    bool operator==(const DraftSnapshotInput&) const = default;
};

// Decodes by key or as an array of exactly eight values (record name "struct DraftSnapshotInput").
Result<DraftSnapshotInput> decode_draft_snapshot_input(const nlohmann::ordered_json& value);

inline Result<DraftSnapshotInput> decode_json(const nlohmann::ordered_json& value, std::type_identity<DraftSnapshotInput>)
{
    return decode_draft_snapshot_input(value);
}

// The record's own JSON form (every key, null for an absent value); decoding it gives the record
// back.
nlohmann::ordered_json to_json(const DraftSnapshotInput& input);

// The rule on virtual paths: the path must begin with exactly "virtual://" (byte for byte);
// anything may follow. Fails with "draft_snapshot: refusing non-virtual path " + the path between
// double quotes, its quotes, backslashes and control characters escaped (a page-sent text never
// breaks the message or the log line it lands in).
Result<void> require_virtual_path(std::string_view path);

// The three writes, each refusing a non-virtual path before it touches the database.
Result<void> upsert_draft_snapshot(Database& database, const DraftSnapshotInput& input);
Result<void> mark_draft_snapshot_closed(Database& database, std::string_view virtual_path);
Result<void> delete_draft_snapshot(Database& database, std::string_view virtual_path);

// The open snapshots whose path is like "virtual://%", least recently updated first.
Result<std::vector<DraftSnapshot>> list_open_draft_snapshots(Database& database);

// Steps through rows of a query over DRAFT_SNAPSHOT_COLUMNS: unreadable rows are left out, a
// failure of the stepping ends the list with what was gathered.
std::vector<DraftSnapshot> collect_draft_snapshots(Statement& rows);

// The answer of `draft_snapshot_list`: a JSON array of the records in list order.
nlohmann::ordered_json draft_snapshots_to_json(const std::vector<DraftSnapshot>& snapshots);

} // namespace ostrel::documents
