// The index and database commands through the dispatcher on a real database file: the short
// document list with its skipped rows, the counts, the integrity report, garbage collection with
// and without file checks and the roots that protect documents, and the two lookups.

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "database/database.hpp"
#include "inspect_workspace.hpp"
#include "settings/ostrel_config.hpp"
#include "support/log_capture.hpp"

namespace ostrel::testing {
namespace {

using nlohmann::json;

// The insert of one index row; `more_columns` (", a, b") and `more_values` (", 1, 2") set more columns.
std::string document_row(const std::string& id, const std::string& path, const std::string& modified = "2025-01-01T00:00:00Z",
                         const std::string& more_columns = "", const std::string& more_values = "")
{
    // The values are spliced into the SQL as they stand, so an id or path with a single quote in
    // it would end its literal early. The file name and title are built from the id: doc_a gets
    // name-doc_a and title-doc_a, which lets a test tell from a result which row it came from.
    // Each statement ends with a semicolon and a line break, so that several rows can be added
    // together and run as one batch.
    return "INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title" + more_columns +
           ") VALUES ('" + id + "', '" + path + "', 'name-" + id + "', 'hash', '" + modified + "', 'title-" + id + "'" +
           more_values + ");\n";
}

TEST(IndexDatabaseCommands, ListShowsTheShortFormAndLeavesOutRowsThatDoNotFit)
{
    InspectWorkspace workspace;
    EXPECT_EQ(workspace.ok("list_indexed_documents"), json::array());

    // Five rows go in and three are to come back. doc_c is left out for its NULL index_status, and
    // doc_d for its word count: 4294967296 is 2 to the power of 32, one more than an unsigned
    // 32-bit number can hold. The rows are not inserted in order of their dates, so the order of
    // the list has to come from the command.
    workspace.sql(document_row("doc_a", "/w/a.md", "2025-03-01T00:00:00Z", ", category, tags, word_count, embed_status",
                               ", 'notes', '[\"x\",\"y\"]', 12, 'done'") +
                  document_row("doc_b", "/w/b.md", "2025-02-01T00:00:00Z", ", tags, embed_status", ", 'not json', NULL") +
                  document_row("doc_c", "/w/c.md", "2025-04-01T00:00:00Z", ", index_status", ", NULL") +
                  document_row("doc_d", "/w/d.md", "2025-05-01T00:00:00Z", ", word_count", ", 4294967296") +
                  document_row("doc_e", "/w/e.md", "2025-01-15T00:00:00Z", ", tags", ", '[1, 2]'"));

    auto list = workspace.ok("list_indexed_documents");
    // An ASSERT, because the lines below index into the list and make sense just when it has three
    // entries.
    ASSERT_EQ(list.size(), 3u) << list.dump(2);
    // Comparing the whole object also fails on a key too many, so this pins the short form at ten
    // keys. The insert of doc_a sets no index_status, yet the entry must say pending.
    EXPECT_EQ(list[0], (json{{"id", "doc_a"},
                             {"filePath", "/w/a.md"},
                             {"fileName", "name-doc_a"},
                             {"title", "title-doc_a"},
                             {"category", "notes"},
                             {"tags", {"x", "y"}},
                             {"wordCount", 12},
                             {"fileModifiedAt", "2025-03-01T00:00:00Z"},
                             {"indexStatus", "pending"},
                             {"embedStatus", "done"}}));
    // Newest modification first; tags that are no list of texts and a NULL embed status.
    EXPECT_EQ(list[1]["id"], "doc_b");
    // The text 'not json' costs the row its tags and not its place in the list; compare doc_c and
    // doc_d, which are dropped whole.
    EXPECT_EQ(list[1]["tags"], nullptr);
    EXPECT_EQ(list[1]["embedStatus"], "pending");
    EXPECT_EQ(list[2]["id"], "doc_e");
    // [1, 2] is valid JSON, but its items are numbers. The tags become null as a whole, not an
    // empty list.
    EXPECT_EQ(list[2]["tags"], nullptr);

    // The rows the list leaves out are still counted.
    EXPECT_EQ(workspace.ok("get_database_stats")["documentCount"], 5);
}

TEST(IndexDatabaseCommands, StatsCountTheMainTablesAndTheFileSize)
{
    InspectWorkspace workspace;
    auto empty = workspace.ok("get_database_stats");
    EXPECT_EQ(empty["documentCount"], 0);
    EXPECT_EQ(empty["chunkCount"], 0);
    EXPECT_EQ(empty["embeddingCount"], 0);
    EXPECT_EQ(empty["messageCount"], 0);
    // The file has a size before the first row is inserted, so the test asks for more than zero
    // and names no exact number.
    EXPECT_GT(empty["dbSizeBytes"].get<std::int64_t>(), 0);

    // The document comes first in the batch, so that the chunks and the message name a document
    // that already exists when they are inserted.
    workspace.sql(document_row("doc_a", "/w/a.md") +
                  "INSERT INTO chunks (id, document_id, chunk_index, content, content_hash) VALUES (1, 'doc_a', 0, 'x', 'h');"
                  "INSERT INTO chunks (id, document_id, chunk_index, content, content_hash) VALUES (2, 'doc_a', 1, 'y', 'h2');"
                  "INSERT INTO chat_messages (id, document_id) VALUES ('m1', 'doc_a');");
    auto counted = workspace.ok("get_database_stats");
    EXPECT_EQ(counted["documentCount"], 1);
    EXPECT_EQ(counted["chunkCount"], 2);
    EXPECT_EQ(counted["messageCount"], 1);
}

TEST(IndexDatabaseCommands, IntegrityCountsOrphansAndOnlyOrphansAreIssues)
{
    InspectWorkspace workspace;
    // doc_p sets no index_status and is counted as pending, while doc_e is counted as an error.
    // Neither makes hasIssues true: documents that wait or failed are reported, but only orphans
    // are issues.
    workspace.sql(document_row("doc_p", "/w/p.md") +
                  document_row("doc_e", "/w/e.md", "2025-01-01T00:00:00Z", ", index_status", ", 'error'"));
    EXPECT_EQ(workspace.ok("check_database_integrity"), (json{{"orphanedChunks", 0},
                                                             {"orphanedEmbeddings", 0},
                                                             {"pendingIndexing", 1},
                                                             {"indexingErrors", 1},
                                                             {"hasIssues", false}}));

    // A chunk whose document is gone and an embedding whose chunk is gone; a chunk that still
    // names an indexed file by path is no orphan.
    workspace.sql("INSERT INTO chunks (id, document_id, chunk_index, content, content_hash) VALUES (7, 'doc_gone', 0, 'x', 'h');"
                  "INSERT INTO chunks (id, document_id, chunk_index, content, content_hash, file_path) "
                  "VALUES (8, 'doc_gone2', 0, 'x', 'h', '/w/p.md');"
                  "INSERT INTO chunk_embeddings (chunk_id, model_id, vec_table) VALUES (99, 1, 'vec_chunks_384');",
                  /*without_foreign_keys=*/true);
    // Of the two chunks without a document only chunk 7 counts. Chunk 8 names /w/p.md, the path of
    // doc_p, and is spared. The embedding counts because there is no chunk 99.
    auto report = workspace.ok("check_database_integrity");
    EXPECT_EQ(report["orphanedChunks"], 1);
    EXPECT_EQ(report["orphanedEmbeddings"], 1);
    EXPECT_EQ(report["hasIssues"], true);

    // Orphans are removed with checkFiles false as well, since finding them takes the database
    // alone. The counts match those of the report above, and the next report must be free of
    // issues.
    auto collected = workspace.ok("run_garbage_collection", {{"checkFiles", false}});
    EXPECT_EQ(collected["orphanedChunksRemoved"], 1);
    EXPECT_EQ(collected["orphanedEmbeddingsRemoved"], 1);
    EXPECT_EQ(workspace.ok("check_database_integrity")["hasIssues"], false);
}

TEST(IndexDatabaseCommands, GarbageCollectionRemovesRowsOfMissingFilesOnlyWhenAskedTo)
{
    InspectWorkspace workspace;
    auto kept = workspace.home().write("w/kept.md", "x");
    std::filesystem::create_directories(workspace.home() / "w");
    auto missing = (workspace.home() / "w/missing.md").string();
    // One row for each kind of path: a file that exists, one that was never written, and two with
    // a scheme of their own in place of a file path.
    workspace.sql(document_row("doc_k", kept.string()) + document_row("doc_m", missing) +
                  document_row("doc_v", "virtual://draft-1") + document_row("doc_o", "ostrel://builtin/guide"));

    // Without the file check the row of the missing file must survive. The lookup by id below
    // proves that the row is still there, beyond what the count says.
    auto unchecked = workspace.ok("run_garbage_collection", {{"checkFiles", false}});
    EXPECT_EQ(unchecked["staleIndexEntriesRemoved"], 0);
    EXPECT_EQ(unchecked["vacuumRun"], false);
    EXPECT_EQ(workspace.ok("get_document_path", {{"documentId", "doc_m"}}), missing);

    auto checked = workspace.ok("run_garbage_collection", {{"checkFiles", true}});
    EXPECT_EQ(checked["staleIndexEntriesRemoved"], 1);
    EXPECT_EQ(checked["vacuumRun"], false);
    EXPECT_EQ(workspace.ok("get_document_path", {{"documentId", "doc_m"}}), nullptr);
    for (std::string id : {"doc_k", "doc_v", "doc_o"})
        EXPECT_NE(workspace.ok("get_document_path", {{"documentId", id}}), nullptr) << id;

    const auto keys = {"orphanedChunksRemoved", "orphanedEmbeddingsRemoved", "staleIndexEntriesRemoved",
                       "orphanedVectorsRemoved", "inactiveVecTablesDropped", "orphanedQueueJobsRemoved",
                       "ephemeralDocsEvicted", "vacuumRun"};
    // The equal size together with the loop below makes this an exact match of the key names: none
    // of the eight may be missing, and no ninth may appear. A new counter in the answer has to be
    // added to the list above.
    EXPECT_EQ(checked.size(), keys.size());
    for (auto key : keys)
        EXPECT_TRUE(checked.contains(key)) << key;
}

TEST(IndexDatabaseCommands, GarbageCollectionRefusesAMissingOrWrongCheckFiles)
{
    InspectWorkspace workspace;
    // The flag has no default: leaving it out is an error of its own, with a text different from
    // the one for a value of the wrong type below. The text "yes" is not converted to true.
    EXPECT_EQ(workspace.refusal("run_garbage_collection"),
              "invalid args `checkFiles` for command `run_garbage_collection`: command run_garbage_collection missing "
              "required key checkFiles");
    EXPECT_EQ(workspace.refusal("run_garbage_collection", {{"checkFiles", "yes"}}),
              "invalid args `checkFiles` for command `run_garbage_collection`: invalid type: string \"yes\", expected a "
              "boolean");
}

// Each test gets a new workspace with the same five rows, and SetUp ends just before the test
// body. The tests differ in the state of the settings when the collection runs, and compare which
// ids are left.
class GarbageCollectionEviction : public ::testing::Test {
protected:
    // Four documents unused for 40 days: an unsaved draft, one in the root, one outside every
    // root, and one in a second root whose folder has since gone (an unplugged disk).
    void SetUp() override
    {
        root = workspace.home() / "root";
        gone_root = workspace.home() / "gone";
        std::filesystem::create_directories(root);
        std::filesystem::create_directories(gone_root);
        // The workspace has built its config object before this file is written, so the tests rely
        // on the roots being read later than that. The second root has indexing off and still
        // protects its document: the flag does not decide whether a folder counts as a root.
        workspace.home().write("data/settings.yaml",
                               "workspaces:\n  roots:\n    - path: " + root.string() + "\n      indexing: true\n    - path: " +
                                   gone_root.string() + "\n      indexing: false\n");
        // The age is put in updated_at and created_at, computed by SQLite from the current time,
        // so the rows are 40 days old whenever the test runs. The file date is the same in all
        // five rows and cannot tell them apart. doc_recent_outside leaves both columns out and
        // must not be evicted.
        const std::string old = ", updated_at, created_at", old_values = ", datetime('now', '-40 days'), datetime('now', '-40 days')";
        workspace.sql(document_row("doc_virtual", "virtual://draft-7", "2025-01-01T00:00:00Z", old, old_values) +
                      document_row("doc_inside", (root / "a.md").string(), "2025-01-01T00:00:00Z", old, old_values) +
                      document_row("doc_outside", (workspace.home() / "elsewhere/b.md").string(), "2025-01-01T00:00:00Z", old, old_values) +
                      document_row("doc_unplugged", (gone_root / "c.md").string(), "2025-01-01T00:00:00Z", old, old_values) +
                      document_row("doc_recent_outside", (workspace.home() / "elsewhere/d.md").string()));
        // Done last, when the settings already name the folder: the root stays configured while
        // its path no longer exists.
        std::filesystem::remove_all(gone_root);
    }

    // Reads the ids through the list command, so it sees just the rows that fit the short form, as
    // all rows of this fixture do. The set makes the comparison independent of the list's order.
    std::set<std::string> remaining()
    {
        std::set<std::string> ids;
        for (const auto& item : workspace.ok("list_indexed_documents"))
            ids.insert(item["id"].get<std::string>());
        return ids;
    }

    InspectWorkspace workspace;
    std::filesystem::path root;
    std::filesystem::path gone_root;
};

TEST_F(GarbageCollectionEviction, EvictsDraftsAndDocumentsOutsideEveryRoot)
{
    auto collected = workspace.ok("run_garbage_collection", {{"checkFiles", false}});
    // The two are doc_virtual and doc_outside. doc_inside is kept by its root, doc_unplugged by a
    // root whose folder is gone, and doc_recent_outside by its age. Eviction happens with
    // checkFiles false too.
    EXPECT_EQ(collected["ephemeralDocsEvicted"], 2);
    EXPECT_EQ(remaining(), (std::set<std::string>{"doc_inside", "doc_unplugged", "doc_recent_outside"}));
}

TEST_F(GarbageCollectionEviction, APendingSettingsRecoveryEvictsOnlyDrafts)
{
    {
        // The inner block releases the mutex before the command is dispatched. The command runs on
        // another thread, and if it took the same mutex while this one held it and waited for the
        // answer, neither could go on.
        std::lock_guard lock(workspace.config->recovery_slot().mutex);
        workspace.config->recovery_slot().pending = PendingRecovery{"settings.yaml.backup", "broken", 1};
    }
    LogCapture log;
    auto collected = workspace.ok("run_garbage_collection", {{"checkFiles", false}});
    // Only doc_virtual goes. While a recovery is pending the configured roots do not settle what
    // lies outside, so doc_outside stays; a draft needs no roots to be judged.
    EXPECT_EQ(collected["ephemeralDocsEvicted"], 1);
    EXPECT_EQ(remaining(), (std::set<std::string>{"doc_inside", "doc_outside", "doc_unplugged", "doc_recent_outside"}));
    EXPECT_TRUE(log.contains("ostrel_lib::commands::file_first: GC command: settings recovery pending — skipping external eviction"));
}

TEST_F(GarbageCollectionEviction, UnreadableSettingsEvictOnlyDrafts)
{
    // Replaces the valid settings from SetUp. The bracket is never closed, so the text cannot be
    // parsed as YAML.
    workspace.home().write("data/settings.yaml", "workspaces: [unclosed\n");
    LogCapture log;
    auto collected = workspace.ok("run_garbage_collection", {{"checkFiles", true}});
    EXPECT_EQ(collected["ephemeralDocsEvicted"], 1);
    // The file of doc_outside was never written, and the row stays even though checkFiles is true
    // here.
    EXPECT_EQ(remaining().count("doc_outside"), 1u);
    // The match stops after the colon, because the reason that follows is the text of the parse
    // error.
    EXPECT_TRUE(log.contains("GC command: user config unreadable — skipping external eviction: "));
}

TEST(IndexDatabaseCommands, LookupsByPathAndByIdGiveNullForNoRow)
{
    InspectWorkspace workspace;
    workspace.sql(document_row("doc_a", "/w/Notes.md", "2025-01-01T00:00:00Z", ", tags, summary, word_count",
                               ", '[\"t\"]', 'short', 3"));

    auto entry = workspace.ok("get_document_by_path", {{"filePath", "/w/Notes.md"}});
    EXPECT_EQ(entry["id"], "doc_a");
    EXPECT_EQ(entry["filePath"], "/w/Notes.md");
    EXPECT_EQ(entry["tags"], json({"t"}));
    EXPECT_EQ(entry["summary"], "short");
    EXPECT_EQ(entry["wordCount"], 3);
    EXPECT_EQ(entry["indexError"], nullptr);
    // This lookup gives the full entry with 18 keys, against ten in the short list.
    EXPECT_EQ(entry.size(), 18u);
    // Paths match byte for byte: another case or a trailing slash is another file.
    for (std::string other : {"/w/notes.md", "/w/Notes.md/", "/w//Notes.md", ""})
        EXPECT_EQ(workspace.ok("get_document_by_path", {{"filePath", other}}), nullptr) << other;

    EXPECT_EQ(workspace.ok("get_document_path", {{"documentId", "doc_a"}}), "/w/Notes.md");
    EXPECT_EQ(workspace.ok("get_document_path", {{"documentId", "doc_missing"}}), nullptr);
    // The number 5 is refused and not turned into the text "5", while an unknown id of the right
    // type is no error and gives null.
    EXPECT_EQ(workspace.refusal("get_document_path", {{"documentId", 5}}),
              "invalid args `documentId` for command `get_document_path`: invalid type: integer `5`, expected a string");
}

} // namespace
} // namespace ostrel::testing
