/*
 * Keeps draft snapshots in `draft_snapshots` and converts them to and from JSON. The `kFields`
 * table drives both decoding and encoding of the input, so the two directions share one set of
 * keys. Each write checks the path with `require_virtual_path`, then locks the database and runs a
 * single statement. Listing goes the other way: a query over the open rows,
 * `collect_draft_snapshots` to turn them into records, and `draft_snapshots_to_json` for the
 * answer.
 */
#include "documents/draft_snapshot_records.hpp"

#include "database/database.hpp"
#include "database/gc/quoted_text.hpp"
#include "database/statement.hpp"
#include "util/json/json_fields.hpp"
#include "util/str_cat.hpp"

namespace ostrel::documents {
namespace {

using Json = nlohmann::ordered_json;

// Fields in declaration order, the written order too; the two ids may be left out of an object,
// while the array form holds every field.
constexpr Field<DraftSnapshotInput, Json> kFields[] = {
    member<Json, &DraftSnapshotInput::virtual_path>("virtualPath", Presence::Required),
    member<Json, &DraftSnapshotInput::title>("title", Presence::Required),
    member<Json, &DraftSnapshotInput::frontmatter>("frontmatter", Presence::Required),
    member<Json, &DraftSnapshotInput::extension>("extension", Presence::Required),
    member<Json, &DraftSnapshotInput::target_folder>("targetFolder", Presence::Required),
    nullable_member<Json, &DraftSnapshotInput::document_id>("documentId", Presence::InArray),
    nullable_member<Json, &DraftSnapshotInput::import_id>("importId", Presence::InArray),
    member<Json, &DraftSnapshotInput::content>("content", Presence::Required),
};

} // namespace

Result<DraftSnapshotInput> decode_draft_snapshot_input(const nlohmann::ordered_json& value)
{
    // For the array form the order of `kFields` decides which value is which: element 0 is the
    // virtual path and element 7 the content. Reordering the table therefore changes what an array
    // means.
    return json::read_record(value, "struct DraftSnapshotInput", kFields);
}

nlohmann::ordered_json to_json(const DraftSnapshotInput& input) { return json::write_fields(input, kFields); }

Result<void> require_virtual_path(std::string_view path)
{
    if (!path.starts_with("virtual://"))
        return fail("draft_snapshot: refusing non-virtual path ", quoted_text(path));
    return ok();
}

Result<void> upsert_draft_snapshot(Database& database, const DraftSnapshotInput& input)
{
    OSTREL_TRY_VOID(require_virtual_path(input.virtual_path));
    auto connection = database.lock();
    // Insert and update are one statement, so no lookup is needed to choose between them.
    // `excluded` is the row the INSERT tried to add, which means an input without a document or
    // import id also clears the one stored before.
    auto statement = OSTREL_TRY(connection->prepare(
        "INSERT INTO draft_snapshots (virtual_path, title, frontmatter, extension, target_folder, document_id, "
        "import_id, content, updated_at, closed_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, datetime('now'), NULL) "
        "ON CONFLICT(virtual_path) DO UPDATE SET title = excluded.title, frontmatter = excluded.frontmatter, "
        "extension = excluded.extension, target_folder = excluded.target_folder, document_id = excluded.document_id, "
        "import_id = excluded.import_id, content = excluded.content, updated_at = datetime('now'), closed_at = NULL"));
    // The arguments must follow the column list, from the path as ?1 to the content as ?8.
    OSTREL_TRY_VOID(statement.bind_all(input.virtual_path, input.title, input.frontmatter, input.extension,
                                       input.target_folder, input.document_id, input.import_id, input.content));
    OSTREL_TRY(statement.execute());
    return ok();
}

Result<void> mark_draft_snapshot_closed(Database& database, std::string_view virtual_path)
{
    OSTREL_TRY_VOID(require_virtual_path(virtual_path));
    auto connection = database.lock();
    // The `closed_at IS NULL` condition keeps a repeated close from restarting the period after
    // which the row is collected. A closed or unknown path changes no row and is still a success.
    auto statement = OSTREL_TRY(connection->prepare(
        "UPDATE draft_snapshots SET closed_at = datetime('now') WHERE virtual_path = ?1 AND closed_at IS NULL"));
    OSTREL_TRY_VOID(statement.bind(1, virtual_path));
    OSTREL_TRY(statement.execute());
    return ok();
}

Result<void> delete_draft_snapshot(Database& database, std::string_view virtual_path)
{
    OSTREL_TRY_VOID(require_virtual_path(virtual_path));
    auto connection = database.lock();
    // Takes the row whether it is open or closed; a path without a row is no error.
    auto statement = OSTREL_TRY(connection->prepare("DELETE FROM draft_snapshots WHERE virtual_path = ?1"));
    OSTREL_TRY_VOID(statement.bind(1, virtual_path));
    OSTREL_TRY(statement.execute());
    return ok();
}

Result<std::vector<DraftSnapshot>> list_open_draft_snapshots(Database& database)
{
    auto connection = database.lock();
    // datetime('now') writes "YYYY-MM-DD HH:MM:SS", whose text order is also time order. Snapshots
    // updated within the same second have no fixed order among themselves.
    auto statement = OSTREL_TRY(connection->prepare(
        str_cat("SELECT ", DRAFT_SNAPSHOT_COLUMNS,
                " FROM draft_snapshots WHERE closed_at IS NULL AND virtual_path LIKE 'virtual://%' "
                "ORDER BY updated_at ASC")));
    return collect_draft_snapshots(statement);
}

std::vector<DraftSnapshot> collect_draft_snapshots(Statement& rows)
{
    std::vector<DraftSnapshot> snapshots;
    for (;;) {
        // The result is an error on failure and false after the last row. Both end the loop, and
        // the error is not passed on.
        const auto stepped = rows.step();
        if (!stepped || !*stepped)
            break;
        if (auto snapshot = draft_snapshot_from_sql(rows))
            snapshots.push_back(std::move(*snapshot));
    }
    return snapshots;
}

nlohmann::ordered_json draft_snapshots_to_json(const std::vector<DraftSnapshot>& snapshots)
{
    // A default-constructed JSON value is null, so the explicit array is what makes an empty list
    // come out as [].
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const DraftSnapshot& snapshot : snapshots)
        out.push_back(to_json(snapshot));
    return out;
}

} // namespace ostrel::documents
