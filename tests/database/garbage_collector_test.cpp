/*
 * Runs the garbage collector and its companion functions against a real SQLite file in a temporary
 * folder and checks which rows, vectors and folders survive. A test seeds rows through the
 * fixture's helpers or raw SQL, calls the function under test, then compares the returned counts
 * with what the tables still hold. Age rules are tested by writing timestamps relative to the
 * database's own clock, so no test has to wait. Database::lock may not be taken twice on one
 * thread, so a test that holds a connection must release it before calling a helper that goes
 * through the database again.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "database/database_test_support.hpp"
#include "database/gc/garbage_collector.hpp"
#include "database/index_problems.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

class GarbageCollectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = open_or_die(dir / "ostrel.db");
        ASSERT_TRUE(db);
    }

    // An index row for `path`; `last_use_sql` sets the three times of last use.
    void add_document(const std::string& id, const std::string& path,
                      const std::string& times_sql = "NULL, datetime('now'), datetime('now')")
    {
        // The times text is pasted in unquoted as three SQL expressions, in the order
        // last_accessed, updated_at, created_at. The default therefore means never accessed, but
        // updated and created just now, which keeps a row clear of age-based eviction. The id and
        // path are pasted between quotes, so neither may contain a single quote.
        exec(*db, "INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title, "
                  "last_accessed, updated_at, created_at) VALUES ('" + id + "', '" + path + "', 'n', 'h', 't', 'T', "
                  + times_sql + ")");
    }

    // A chunk of `document_id` with an embedding and a vector in the active table.
    void add_embedded_chunk(std::int64_t chunk_id, const std::string& document_id)
    {
        // The lock is held to the end of the method, so both writes below go through this
        // connection and not through db.
        auto connection = db->lock();
        exec(*connection, "INSERT INTO chunks (id, document_id, chunk_index, content, content_hash) VALUES ("
                              + std::to_string(chunk_id) + ", '" + document_id + "', 0, 'c', 'h');"
                              "INSERT INTO chunk_embeddings (chunk_id, model_id, vec_table) VALUES ("
                              + std::to_string(chunk_id) + ", 1, 'vec_chunks_1024');");
        // The vector is a row of a virtual table, which foreign keys do not reach. Deleting the
        // document cascades to its chunk but leaves this row behind, and that is how tests create
        // an orphaned vector.
        insert_vector(*connection, "vec_chunks_1024", chunk_id, unit_vector(1024, static_cast<std::size_t>(chunk_id)));
    }

    void without_foreign_keys(const std::string& sql) { exec(*db, "PRAGMA foreign_keys = OFF;" + sql + "PRAGMA foreign_keys = ON;"); }

    std::vector<std::string> document_ids() { return column(*db, "SELECT id FROM document_index ORDER BY id"); }

    // By default the collector gets neither a file check nor roots, so a test opts in to just the
    // step it is about. An absent roots list means the roots are unknown, which is different from
    // a list that is given.
    GCStats collect(FileCheck check = FileCheck::Skip, std::optional<std::vector<std::string>> roots = std::nullopt)
    {
        auto stats = collect_garbage(*db, check, roots);
        // The message is evaluated only when the expectation fails, so error() is not called on a
        // success. The failure is not fatal: the test goes on with zero counts, and any cleanup
        // after the call still runs.
        EXPECT_TRUE(stats) << stats.error().message();
        return stats.value_or(GCStats{});
    }

    // Declared before db because members are destroyed in reverse order: the fixture lets go of
    // the database while the folder holding its file still exists.
    TempDir dir;
    std::shared_ptr<Database> db;
};

TEST_F(GarbageCollectorTest, AnEmptyDatabaseGivesZeros)
{
    // The file check and a root are both given so that the optional steps run too and must cope
    // with empty tables.
    auto stats = collect(FileCheck::Check, std::vector<std::string>{dir.path().string()});
    EXPECT_EQ(stats, GCStats{});
    // The comparison is on the exact text, so renaming or reordering a JSON key fails here.
    EXPECT_EQ(to_json(stats).dump(),
              R"({"orphanedChunksRemoved":0,"orphanedEmbeddingsRemoved":0,"staleIndexEntriesRemoved":0,)"
              R"("orphanedVectorsRemoved":0,"inactiveVecTablesDropped":0,"orphanedQueueJobsRemoved":0,)"
              R"("ephemeralDocsEvicted":0,"vacuumRun":false})");
}

TEST_F(GarbageCollectorTest, RemovesTheRowsOfADeletedFileWithItsVectors)
{
    auto kept = dir.write("ws/kept.md", "# kept");
    auto deleted = dir.write("ws/deleted.md", "# deleted");
    add_document("doc_kept", kept.string());
    add_document("doc_deleted", deleted.string());
    // This path and the next one carry a scheme and name no file on disk. The file check must pass
    // over them instead of taking them for deleted files.
    add_document("doc_legacy", "ostrel://legacy/doc_legacy");
    add_document("doc_virtual", "virtual://tab-1");
    add_embedded_chunk(1, "doc_kept");
    add_embedded_chunk(2, "doc_deleted");
    exec(*db, "INSERT INTO indexing_queue (document_id, operation) VALUES ('doc_deleted', 'embed')");
    std::filesystem::remove(deleted);

    auto stats = collect(FileCheck::Check);
    EXPECT_EQ(stats.stale_index_entries_removed, 1U);
    EXPECT_EQ(stats.orphaned_chunks_removed, 0U) << "its chunks went by cascade, uncounted";
    // Vector 2 lost its chunk through the cascade, so it is found and counted as an orphan, unlike
    // the chunk itself.
    EXPECT_EQ(stats.orphaned_vectors_removed, 1U);
    EXPECT_EQ(document_ids(), (std::vector<std::string>{"doc_kept", "doc_legacy", "doc_virtual"}));
    EXPECT_EQ(column(*db, "SELECT chunk_id FROM vec_chunks_1024"), std::vector<std::string>{"1"});
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM indexing_queue"), 0);
    EXPECT_EQ(scalar(*db, "SELECT value FROM indexing_stats WHERE key = 'total_documents'"), 3) << "counters refreshed";
}

TEST_F(GarbageCollectorTest, WithoutTheFileCheckNoFileIsTested)
{
    // The folder exists and the file does not, so with the check switched on this row would count
    // as stale.
    add_document("doc_gone", (dir / "never-existed.md").string());
    auto stats = collect(FileCheck::Skip);
    EXPECT_EQ(stats.stale_index_entries_removed, 0U);
    EXPECT_EQ(document_ids(), std::vector<std::string>{"doc_gone"});
}

TEST_F(GarbageCollectorTest, OnlyAPathThatCertainlyNamesNothingCountsAsDeleted)
{
    auto existing = dir.write("ws/here.md", "x");
    dir.write("ws/plain-file", "not a folder");
    std::filesystem::create_symlink(dir / "ws" / "nowhere.md", dir / "ws" / "dangling.md");
    struct Case {
        std::string id;
        std::filesystem::path path;
        bool deleted;
    };
    // A row may go only when the lookup proves the file is gone. A missing name in a present
    // folder proves it, and so does a parent that is a plain file. When the parent folder is
    // missing too, the disk may just be unmounted, so the row stays. A name of 303 characters
    // exceeds the usual limit of 255, so the lookup fails without saying whether the file exists.
    // A dangling link still exists as an entry, although following it finds nothing.
    const std::vector<Case> cases = {
        {"doc_existing", existing, false},
        {"doc_deleted_in_present_folder", dir / "ws" / "gone.md", true},
        {"doc_folder_replaced_by_a_file", dir / "ws" / "plain-file" / "a.md", true},
        {"doc_on_an_absent_disk", dir / "media" / "usb" / "notes" / "a.md", false},
        {"doc_name_too_long", dir / "ws" / (std::string(300, 'n') + ".md"), false},
        {"doc_dangling_link", dir / "ws" / "dangling.md", false},
    };
    for (const auto& item : cases)
        add_document(item.id, item.path.string());

    collect(FileCheck::Check);
    for (const auto& item : cases) {
        bool still_indexed = scalar(*db, "SELECT COUNT(*) FROM document_index WHERE id = '" + item.id + "'") == 1;
        EXPECT_EQ(still_indexed, !item.deleted) << item.id;
    }
}

TEST_F(GarbageCollectorTest, AFileInAFolderThatCannotBeReadIsKept)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    auto locked = dir / "locked";
    auto file = dir.write("locked/a.md", "x");
    add_document("doc_locked", file.string());
    // Without search permission on the folder, looking up a file inside it fails with a permission
    // error, which does not prove that the file is missing.
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    collect(FileCheck::Check);
    // Permissions come back before the assertion so that the temporary folder can be emptied
    // whatever the result.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
    EXPECT_EQ(document_ids(), std::vector<std::string>{"doc_locked"});
}

TEST_F(GarbageCollectorTest, OrphansAreRemovedExactlyAsTheReportCountsThem)
{
    add_document("doc_a", "ostrel://legacy/doc_a");
    add_document("doc_b", "ostrel://legacy/doc_b");
    // Foreign keys must be off, or the rows naming doc_gone and chunk 42 would be refused. Chunk 2
    // has no document by id, but its file_path equals the path of doc_b, which is enough to keep
    // it. Chunk 3 has neither link and is the one orphan; the embedding of chunk 42 has no chunk
    // at all.
    without_foreign_keys(R"sql(
INSERT INTO chunks (id, document_id, chunk_index, content, content_hash, file_path) VALUES
    (1, 'doc_a', 0, 'kept', 'h', NULL),
    (2, 'doc_gone', 0, 'kept: its path is still indexed', 'h', 'ostrel://legacy/doc_b'),
    (3, 'doc_gone', 1, 'orphan', 'h', NULL);
INSERT INTO chunk_embeddings (chunk_id, model_id, vec_table) VALUES (1, 1, 'vec_chunks_1024'), (42, 1, 'vec_chunks_1024');
INSERT INTO indexing_queue (document_id, operation, status) VALUES
    ('doc_gone', 'chunk', 'pending'), ('doc_gone', 'embed', 'failed'),
    ('doc_gone', 'chunk', 'processing'), ('doc_gone', 'embed', 'completed'), ('doc_a', 'chunk', 'pending');
)sql");
    // Counted before collecting, since the collector removes the very rows that this report
    // counts. The two must apply the same definition of an orphan.
    auto report = count_index_problems(*db);
    ASSERT_TRUE(report);

    auto stats = collect();
    EXPECT_EQ(stats.orphaned_chunks_removed, static_cast<std::uint64_t>(report->orphaned_chunks));
    EXPECT_EQ(stats.orphaned_embeddings_removed, static_cast<std::uint64_t>(report->orphaned_embeddings));
    EXPECT_EQ(stats.orphaned_chunks_removed, 1U);
    EXPECT_EQ(stats.orphaned_embeddings_removed, 1U);
    EXPECT_EQ(column(*db, "SELECT id FROM chunks ORDER BY id"), (std::vector<std::string>{"1", "2"}));
    // Of the four jobs for doc_gone, the pending and the failed one go. The processing and
    // completed ones stay, even though their document does not exist.
    EXPECT_EQ(stats.orphaned_queue_jobs_removed, 2U);
    EXPECT_EQ(column(*db, "SELECT document_id || ' ' || status FROM indexing_queue ORDER BY id"),
              (std::vector<std::string>{"doc_gone processing", "doc_gone completed", "doc_a pending"}));
    auto after = count_index_problems(*db);
    ASSERT_TRUE(after);
    EXPECT_FALSE(after->has_issues);
}

TEST_F(GarbageCollectorTest, DropsOnlyInactiveVectorTablesWithValidNames)
{
    {
        // The inner block ends the lock before collect uses the database on the same thread.
        auto connection = db->lock();
        exec(*connection, "CREATE VIRTUAL TABLE vec_chunks_768 USING vec0(chunk_id INTEGER PRIMARY KEY, embedding FLOAT[768]);"
                          "CREATE TABLE vec_chunks_12a (x TEXT);");
    }
    auto stats = collect();
    EXPECT_EQ(stats.inactive_vec_tables_dropped, 1U);
    // The second pattern hides the helper tables that vec0 creates next to its own, such as
    // vec_chunks_1024_rowids. In GLOB an underscore matches only itself, so vec_chunks_12a is
    // still listed: its suffix is not a plain number, and the collector must leave it alone.
    EXPECT_EQ(column(*db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name GLOB 'vec_chunks_*' "
                          "AND name NOT GLOB 'vec_chunks_*_*' ORDER BY name"),
              (std::vector<std::string>{"vec_chunks_1024", "vec_chunks_12a"}));
}

TEST_F(GarbageCollectorTest, AnInvalidActiveTableSettingFallsBackToTheDefaultModel)
{
    for (const char* bad : {"vec_chunks_", "vec_chunks_1024_rowids", "vec_chunks_12a"}) {
        // The same ids are used in each round. That works because the round before has deleted the
        // document, with its chunk going by cascade, and collected the vector.
        add_document("doc_a", "ostrel://legacy/doc_a");
        add_embedded_chunk(1, "doc_a");
        exec(*db, std::string("UPDATE settings SET value = '") + bad + "' WHERE key = 'active_vec_table';"
                  "DELETE FROM document_index;");
        auto stats = collect();
        EXPECT_EQ(stats.orphaned_vectors_removed, 1U) << bad;
        // A drop here would mean that the bad setting had made the real table look inactive, and
        // its vectors would be lost with it.
        EXPECT_EQ(stats.inactive_vec_tables_dropped, 0U) << bad;
        EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM vec_chunks_1024"), 0) << bad;
    }
}

TEST_F(GarbageCollectorTest, WithNoActiveTableKnownNoTableIsDropped)
{
    // Removes both sources of the active table's name, the setting and the default model it falls
    // back to. With neither, the collector cannot tell a table in use from a leftover, so it must
    // touch none.
    exec(*db, "DELETE FROM settings WHERE key = 'active_vec_table'; UPDATE embedding_models SET is_default = 0;");
    auto stats = collect();
    EXPECT_EQ(stats.inactive_vec_tables_dropped, 0U);
    EXPECT_EQ(stats.orphaned_vectors_removed, 0U);
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'vec_chunks_1024'"), 1);
}

TEST_F(GarbageCollectorTest, EvictsUnusedRowsByTheirLastUse)
{
    auto root = dir / "ws";
    // The ages of 31 and 29 days lie on either side of the age at which a row is evicted.
    const std::string old = "datetime('now', '-31 days')";
    const std::string recent = "datetime('now', '-29 days')";
    add_document("doc_virtual_old", "virtual://old", "NULL, " + old + ", " + old);
    add_document("doc_virtual_recent", "virtual://recent", recent + ", " + old + ", " + old);
    add_document("doc_outside_old", "/elsewhere/a.md", "NULL, " + old + ", " + old);
    add_document("doc_inside_old", (root / "a.md").string(), "NULL, " + old + ", " + old);
    add_document("doc_legacy_old", "ostrel://legacy/x", "NULL, " + old + ", " + old);
    // With no access time the update time decides, so 29 days keeps this row although it was
    // created 31 days ago.
    add_document("doc_judged_by_updated", "virtual://u", "NULL, " + recent + ", " + old);
    // An access time, when present, decides alone. The access 40 days ago evicts this row despite
    // an update 2 days ago, so the rule is not to take the latest of the times.
    add_document("doc_touched_long_ago", "virtual://t", "datetime('now', '-40 days'), datetime('now', '-2 days'), " + old);
    add_embedded_chunk(1, "doc_virtual_old");

    // Without trustworthy roots only unsaved documents go.
    auto stats = collect(FileCheck::Skip, std::nullopt);
    EXPECT_EQ(stats.ephemeral_docs_evicted, 2U);
    EXPECT_THAT(document_ids(), UnorderedElementsAre("doc_virtual_recent", "doc_outside_old", "doc_inside_old",
                                                     "doc_legacy_old", "doc_judged_by_updated"));
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM vec_chunks_1024"), 0) << "the evicted document's vectors go too";

    // With roots, a file outside every root goes as well; a file inside one stays.
    stats = collect(FileCheck::Skip, std::vector<std::string>{root.string()});
    // The row that goes is doc_outside_old. The legacy row is just as old and lies under no root,
    // yet it stays because its path is not a file path.
    EXPECT_EQ(stats.ephemeral_docs_evicted, 1U);
    EXPECT_THAT(document_ids(), UnorderedElementsAre("doc_virtual_recent", "doc_inside_old", "doc_legacy_old",
                                                     "doc_judged_by_updated"));
}

TEST_F(GarbageCollectorTest, RootMembershipIsComponentWise)
{
    const std::string old = "NULL, datetime('now', '-31 days'), datetime('now', '-31 days')";
    add_document("doc_sibling", "/home/user/notes-old/a.md", old);
    add_document("doc_member", "/home/user/notes/sub/a.md", old);
    add_document("doc_other_case", "/home/user/Notes/a.md", old);
    // The trailing slash must not change the result. A plain prefix test on /home/user/notes would
    // also accept /home/user/notes-old, and ignoring case would accept /home/user/Notes.
    collect(FileCheck::Skip, std::vector<std::string>{"/home/user/notes/"});
    EXPECT_EQ(document_ids(), std::vector<std::string>{"doc_member"});
}

TEST_F(GarbageCollectorTest, PrunesVirtualDocumentsWithoutALiveDraft)
{
    add_document("doc_live", "virtual://live");
    add_document("doc_closed", "virtual://closed");
    add_document("doc_no_draft", "virtual://none");
    add_document("doc_file", (dir / "a.md").string());
    add_embedded_chunk(1, "doc_no_draft");
    exec(*db, "INSERT INTO draft_snapshots (virtual_path, title, frontmatter, extension, target_folder, content, closed_at) "
              "VALUES ('virtual://live', 'L', '', 'md', '/w', 'x', NULL), "
              "('virtual://closed', 'C', '', 'md', '/w', 'x', datetime('now', '-1 days'))");
    auto wiped = prune_virtual_documents(*db, dir.path());
    ASSERT_TRUE(wiped) << wiped.error().message();
    // The two are doc_closed, whose draft has a closing time, and doc_no_draft, which has no draft
    // row. The plain file's row stays although nothing exists at its path, because only virtual
    // paths are considered.
    EXPECT_EQ(*wiped, 2U);
    EXPECT_EQ(document_ids(), (std::vector<std::string>{"doc_file", "doc_live"}));
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM vec_chunks_1024"), 0);
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM draft_snapshots"), 2) << "a draft closed yesterday is kept";
}

TEST_F(GarbageCollectorTest, ExpiredDraftsTakeTheStagingFoldersOfTheirPictures)
{
    const std::string uuid = "0b0f3c1e-9a4e-4d7a-9a51-3f1f6f0e2b7c";
    const std::string kept_uuid = "1c1f3c1e-9a4e-4d7a-9a51-3f1f6f0e2b7c";
    dir.write("import-staging/" + uuid + "/picture.png", "png");
    dir.write("import-staging/" + kept_uuid + "/picture.png", "png");
    dir.write("import-staging/not-a-uuid/picture.png", "png");
    dir.write("import-staging/00000000-0000-0000-0000-000000000000/picture.png", "png");
    // Draft a stores its id in upper case, with braces and spaces around it, while the folder uses
    // the bare lower-case form, so the id must be normalised before the folder is looked up.
    // Drafts b and c expire too, but their ids are not accepted as folder names to delete. Draft d
    // is 29 days closed and e is still open, so both rows stay.
    exec(*db, "INSERT INTO draft_snapshots (virtual_path, title, frontmatter, extension, target_folder, content, closed_at, import_id) VALUES "
              "('virtual://a', 'A', '', 'md', '/w', 'x', datetime('now', '-31 days'), ' {" + std::string("0B0F3C1E-9A4E-4D7A-9A51-3F1F6F0E2B7C") + "} '), "
              "('virtual://b', 'B', '', 'md', '/w', 'x', datetime('now', '-31 days'), 'not-a-uuid'), "
              "('virtual://c', 'C', '', 'md', '/w', 'x', datetime('now', '-31 days'), '00000000-0000-0000-0000-000000000000'), "
              "('virtual://d', 'D', '', 'md', '/w', 'x', datetime('now', '-29 days'), '" + kept_uuid + "'), "
              "('virtual://e', 'E', '', 'md', '/w', 'x', NULL, NULL)");
    auto expired = expire_closed_draft_snapshots(*db, dir.path());
    ASSERT_TRUE(expired) << expired.error().message();
    EXPECT_EQ(column(*db, "SELECT virtual_path FROM draft_snapshots ORDER BY virtual_path"),
              (std::vector<std::string>{"virtual://d", "virtual://e"}));
    EXPECT_FALSE(std::filesystem::exists(dir / "import-staging" / uuid));
    EXPECT_TRUE(std::filesystem::exists(dir / "import-staging" / kept_uuid));
    EXPECT_TRUE(std::filesystem::exists(dir / "import-staging" / "not-a-uuid"));
    EXPECT_TRUE(std::filesystem::exists(dir / "import-staging" / "00000000-0000-0000-0000-000000000000"));
}

TEST_F(GarbageCollectorTest, TouchRecordsTheLastUseOfEachDocument)
{
    add_document("doc_a", "virtual://a", "NULL, datetime('now', '-31 days'), datetime('now', '-31 days')");
    add_document("doc_b", "virtual://b", "NULL, datetime('now', '-31 days'), datetime('now', '-31 days')");
    // The second id has no row. It must neither stop the first from being recorded nor create a
    // row.
    std::vector<std::string> ids = {"doc_a", "doc_missing"};
    touch_last_accessed(*db, ids);
    EXPECT_EQ(column(*db, "SELECT id FROM document_index WHERE last_accessed IS NOT NULL"), std::vector<std::string>{"doc_a"});
    auto stats = collect();
    // Both rows were updated 31 days ago, so the fresh access time alone keeps doc_a, while doc_b
    // is evicted.
    EXPECT_EQ(stats.ephemeral_docs_evicted, 1U) << "the touched document is safe";
    EXPECT_EQ(document_ids(), std::vector<std::string>{"doc_a"});
}

TEST_F(GarbageCollectorTest, TouchWithNoDocumentsDoesNotTakeTheLock)
{
    // Taking the lock again on this thread would abort the program.
    auto held = db->lock();
    touch_last_accessed(*db, std::span<const std::string>());
    // Reaching this line is the result, since a second lock would have ended the process.
    SUCCEED();
}

TEST_F(GarbageCollectorTest, ReferencedImportIdsAreReadOrTheFailureIsReported)
{
    exec(*db, "INSERT INTO draft_snapshots (virtual_path, title, frontmatter, extension, target_folder, content, import_id) VALUES "
              "('virtual://a', 'A', '', 'md', '/w', 'x', 'id-1'), ('virtual://b', 'B', '', 'md', '/w', 'x', NULL), "
              "('virtual://c', 'C', '', 'md', '/w', 'x', 'id-1'), ('virtual://d', 'D', '', 'md', '/w', 'x', 'id-2')");
    auto ids = read_referenced_import_ids(*db);
    ASSERT_TRUE(ids);
    // The id shared by two drafts appears once, and the draft without an import id adds nothing.
    EXPECT_THAT(*ids, ElementsAre("id-1", "id-2"));

    exec(*db, "DROP TABLE draft_snapshots");
    auto failed = read_referenced_import_ids(*db);
    ASSERT_FALSE(failed) << "an unreadable table must not read as 'nothing referenced'";
    // SQLite's own message must come through unchanged, with no prefix added.
    EXPECT_EQ(failed.error().message(), "no such table: draft_snapshots");
}

} // namespace
} // namespace ostrel::testing
