// The database side of the document and draft records, on a real database file: fetching and
// listing index rows, discarding ephemeral documents, and the draft snapshot lifecycle.

#include <thread>

#include <gtest/gtest.h>

#include "database/database.hpp"
#include "documents/document_records.hpp"
#include "documents/document_statements.hpp"
#include "documents/documents_test_support.hpp"
#include "documents/draft_snapshot_records.hpp"
#include "documents/ephemeral_discard.hpp"
#include "support/log_capture.hpp"

namespace ostrel::documents {
namespace {

using testing::Installation;

// An unknown id is an error when one entry is fetched, while the listing drops a row it cannot
// read and still succeeds.
TEST(DocumentEntries, FetchAndList)
{
    Installation install;
    install.add_indexed_document("doc_000000000001", "/w/a.md");
    install.add_indexed_document("doc_000000000002", "/w/b.md");
    // Fixes row 2 as the more recently updated one. Without this the expected order would rest on
    // whatever times the fixture stored for two rows added moments apart.
    install.exec("UPDATE document_index SET updated_at = '2030-01-01 00:00:00' WHERE id = 'doc_000000000002'");

    const auto entry = fetch_document_entry(install.database(), "doc_000000000001");
    ASSERT_TRUE(entry) << entry.error().message();
    EXPECT_EQ(entry->file_path, "/w/a.md");
    // A missing row comes back as an error carrying the database's message, not as an empty value.
    // The lookup by id or path further down answers the same situation with a successful nullopt,
    // so callers must treat the two differently.
    const auto missing = fetch_document_entry(install.database(), "doc_ffffffffffff");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "Query returned no rows");

    // A row the reader cannot read (NULL in a column the table allows but the record requires)
    // is left out of the list; the others come most recently updated first, with empty content.
    install.add_indexed_document("doc_000000000003", "/w/c.md");
    install.exec("UPDATE document_index SET index_status = NULL WHERE id = 'doc_000000000003'");
    const auto listed = list_document_entries(install.database());
    ASSERT_TRUE(listed) << listed.error().message();
    // Three rows are in the table and two in the list: one unreadable row must not fail the whole
    // call. The size is asserted before at(0) and at(1) are read.
    ASSERT_EQ(listed->size(), 2u);
    EXPECT_EQ(listed->at(0).id, "doc_000000000002");
    EXPECT_EQ(listed->at(1).id, "doc_000000000001");
    EXPECT_EQ(listed->at(0).content, "");
    // The entry's sync time is the row's update time, here 2030-01-01 00:00:00 for both.
    EXPECT_EQ(listed->at(0).last_synced_at, listed->at(0).updated_at);
}

// Each neighbouring path catches one way of matching too much. "/w/docs/" differs from "/w/Docs/"
// in case alone, and "/w/Docs2/" shares its text up to the separator. As a LIKE pattern, "50%_off"
// would also take in "50x_off", with % matching the x and _ matching the underscore, so the folder
// has to be compared as plain text.
TEST(DocumentEntries, FolderListingIsByteExact)
{
    Installation install;
    install.add_indexed_document("doc_000000000001", "/w/Docs/a.md");
    install.add_indexed_document("doc_000000000002", "/w/docs/b.md");
    install.add_indexed_document("doc_000000000003", "/w/Docs2/c.md");
    install.add_indexed_document("doc_000000000004", "/w/50%_off/d.md");
    install.add_indexed_document("doc_000000000005", "/w/50x_off/e.md");
    EXPECT_EQ(select_document_ids_under_folder(install.database(), "/w/Docs/").value(),
              (std::vector<std::string>{"doc_000000000001"}));
    // The folder may be given with or without its closing slash: this call and the next leave it
    // off, the one before has it.
    EXPECT_EQ(select_document_ids_under_folder(install.database(), "/w/50%_off").value(),
              (std::vector<std::string>{"doc_000000000004"}));
    EXPECT_EQ(select_document_ids_under_folder(install.database(), "/w").value().size(), 5u);
}

// Row 1's path is the same text as row 2's id, so the key "doc_000000000002" fits row 2 by id and
// row 1 by path. The answer must be row 2, whose own path is "/w/b.md".
TEST(LookupDocumentIdAndPath, IdWinsOverPath)
{
    Installation install;
    install.add_indexed_document("doc_000000000001", "doc_000000000002");
    install.add_indexed_document("doc_000000000002", "/w/b.md");
    EXPECT_EQ(lookup_document_id_and_path(install.database(), "doc_000000000002").value(),
              (DocumentIdAndPath{"doc_000000000002", "/w/b.md"}));
    EXPECT_EQ(lookup_document_id_and_path(install.database(), "/w/b.md").value(),
              (DocumentIdAndPath{"doc_000000000002", "/w/b.md"}));
    // A key that fits neither column is a successful lookup holding nullopt, so value() is valid
    // here.
    EXPECT_EQ(lookup_document_id_and_path(install.database(), "nothing").value(), std::nullopt);
}

TEST(DiscardEphemeral, WhichRowsAreEphemeral)
{
    struct Case {
        std::string path;
        bool roots_given;
        bool discarded;
    };
    const Case cases[] = {
        {"virtual://draft-1", true, true},
        {"virtual://draft-1", false, true},
        {"ostrel://old", true, false},
        {"ostrel://old", false, false},
        {"/w/root/in.md", true, false},
        {"/w/elsewhere/out.md", true, true},
        {"/w/elsewhere/out.md", false, false},
        {"/w/rooted/not-inside.md", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + (c.roots_given ? " with roots" : " without roots"));
        // A fresh installation for each case lets the same id be reused and the counts start from
        // a single document.
        Installation install;
        testing::LogCapture logs;
        install.add_indexed_document("doc_000000000001", c.path);
        std::vector<std::string> forgotten;
        // nullopt stands for roots that were not given, which the function must tell apart from a
        // list that contains no matching root.
        const std::optional<std::vector<WorkspaceRoot>> roots =
            c.roots_given ? std::optional(std::vector<WorkspaceRoot>{{"/w/root", false}}) : std::nullopt;
        // The key passed in is the path, yet the callback receives the row's id, so a caller can
        // drop whatever it holds under that id.
        ASSERT_TRUE(discard_ephemeral_index_data(install.database(), roots, c.path,
                                                 [&](std::string_view id) { forgotten.emplace_back(id); }));
        const bool gone = install.count("SELECT COUNT(*) FROM document_index") == 0;
        EXPECT_EQ(gone, c.discarded);
        if (c.discarded) {
            // Chunks and embeddings must go together with the index row; otherwise they would be
            // left behind for a document that no longer exists in the index.
            EXPECT_EQ(install.count("SELECT COUNT(*) FROM chunks"), 0);
            EXPECT_EQ(install.count("SELECT COUNT(*) FROM chunk_embeddings"), 0);
            EXPECT_EQ(forgotten, (std::vector<std::string>{"doc_000000000001"}));
            EXPECT_TRUE(logs.contains(
                "ostrel_lib::commands::documents: [Documents] discarded ephemeral doc index data for doc_000000000001"));
        } else {
            EXPECT_TRUE(forgotten.empty());
            // The fixture gives an indexed document one chunk, so a count of 1 shows that a kept
            // document loses nothing.
            EXPECT_EQ(install.count("SELECT COUNT(*) FROM chunks"), 1);
        }
    }
}

TEST(DiscardEphemeral, KeyMatchesIdBeforePathAndFilesAreKept)
{
    Installation install;
    testing::LogCapture logs;
    // Written to disk for real, so that the test can check the file after its index row has been
    // discarded.
    const auto outside = install.dir().write("outside/doc.md", "text");
    // Row 1's id is row 2's path: the key names row 1.
    install.add_indexed_document("virtual://x", "/w/root/kept.md");
    install.add_indexed_document("doc_000000000002", "virtual://x");
    install.add_indexed_document("doc_000000000003", outside.string());
    const std::vector<WorkspaceRoot> roots = {{"/w/root", false}};
    // Matched by id, the key names a document inside the root, which is kept. Matched by path
    // first, it would name row 2, whose virtual path makes it ephemeral, and that row would be
    // gone from the list below. The call also shows that the callback may be left out.
    ASSERT_TRUE(discard_ephemeral_index_data(install.database(), roots, "virtual://x"));
    EXPECT_EQ(install.column("SELECT id FROM document_index ORDER BY id"),
              (std::vector<std::string>{"doc_000000000002", "doc_000000000003", "virtual://x"}));

    // Row 3 lies outside the root, so its index data goes, but discarding touches the database and
    // not the user's file.
    ASSERT_TRUE(discard_ephemeral_index_data(install.database(), roots, "doc_000000000003"));
    EXPECT_TRUE(std::filesystem::exists(outside));
    EXPECT_EQ(install.count("SELECT COUNT(*) FROM document_index WHERE id = 'doc_000000000003'"), 0);

    // Drops what the discard of row 3 logged, so the check below sees the last call alone. An
    // unknown key succeeds without logging anything.
    logs.clear();
    ASSERT_TRUE(discard_ephemeral_index_data(install.database(), roots, "no-such-key"));
    EXPECT_TRUE(logs.lines().empty());
}

// Fills the record by position: path, title, front matter, extension, target folder, document id,
// import id, content. Both ids are left empty, which the lifecycle test relies on when it expects
// them to return to null.
DraftSnapshotInput draft(const std::string& path, const std::string& content)
{
    return {path, "Title", "---\n---\n", "md", "/w", std::nullopt, std::nullopt, content};
}

TEST(DraftSnapshots, VirtualPathRule)
{
    Installation install;
    for (const std::string path : {"Virtual://x", "virtual:/x", "/w/a.md", "", " virtual://x"}) {
        // The braced list is built in full before the loop body runs, so all three calls have been
        // made by the time the first outcome is checked.
        for (const auto& outcome : {upsert_draft_snapshot(install.database(), draft(path, "c")),
                                    mark_draft_snapshot_closed(install.database(), path),
                                    delete_draft_snapshot(install.database(), path)}) {
            ASSERT_FALSE(outcome) << path;
            EXPECT_EQ(outcome.error().message(), "draft_snapshot: refusing non-virtual path \"" + path + "\"");
        }
    }
    EXPECT_EQ(install.count("SELECT COUNT(*) FROM draft_snapshots"), 0);
    // The bare prefix is enough: no text is needed after it, and empty content can be stored.
    EXPECT_TRUE(upsert_draft_snapshot(install.database(), draft("virtual://", "")));
    EXPECT_EQ(install.count("SELECT COUNT(*) FROM draft_snapshots"), 1);
}

TEST(DraftSnapshots, Lifecycle)
{
    Installation install;
    EXPECT_EQ(draft_snapshots_to_json(list_open_draft_snapshots(install.database()).value()).dump(), "[]");

    ASSERT_TRUE(upsert_draft_snapshot(install.database(), draft("virtual://a", "first")));
    DraftSnapshotInput second = draft("virtual://a", "second");
    second.document_id = "doc_0123456789ab";
    second.import_id = "imp";
    // Same virtual path, so the row is replaced rather than joined by a second one, ids and
    // content included.
    ASSERT_TRUE(upsert_draft_snapshot(install.database(), second));
    auto open = list_open_draft_snapshots(install.database()).value();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].content, "second");
    EXPECT_EQ(open[0].document_id, "doc_0123456789ab");
    EXPECT_EQ(open[0].import_id, "imp");

    // Without the ids the row holds NULL again, shown as null.
    ASSERT_TRUE(upsert_draft_snapshot(install.database(), draft("virtual://a", "third")));
    const std::string listed = draft_snapshots_to_json(list_open_draft_snapshots(install.database()).value()).dump();
    EXPECT_NE(listed.find(R"("documentId":null,"importId":null,"content":"third")"), std::string::npos) << listed;

    // Closing hides it; a second close keeps the first close time; an upsert reopens it.
    ASSERT_TRUE(mark_draft_snapshot_closed(install.database(), "virtual://a"));
    EXPECT_TRUE(list_open_draft_snapshots(install.database()).value().empty());
    // An old, fixed close time makes a rewrite visible. Two closes in quick succession could
    // otherwise store the same second and hide it.
    install.exec("UPDATE draft_snapshots SET closed_at = '2020-01-01 00:00:00'");
    ASSERT_TRUE(mark_draft_snapshot_closed(install.database(), "virtual://a"));
    EXPECT_EQ(install.column("SELECT closed_at FROM draft_snapshots"), (std::vector<std::string>{"2020-01-01 00:00:00"}));
    // The same device for the update time: the upsert that follows has to replace this value.
    install.exec("UPDATE draft_snapshots SET updated_at = '2020-01-01 00:00:00'");
    ASSERT_TRUE(upsert_draft_snapshot(install.database(), draft("virtual://a", "again")));
    open = list_open_draft_snapshots(install.database()).value();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].closed_at, std::nullopt);
    EXPECT_NE(open[0].updated_at, "2020-01-01 00:00:00");

    // Oldest first; a row that cannot be read is left out.
    ASSERT_TRUE(upsert_draft_snapshot(install.database(), draft("virtual://b", "b")));
    install.exec("UPDATE draft_snapshots SET updated_at = '2001-01-01 00:00:00' WHERE virtual_path = 'virtual://b'");
    // x'41' is a blob literal in SQLite. The column takes it, but the reader wants text for the
    // title, so this row is the unreadable one.
    install.exec("INSERT INTO draft_snapshots (virtual_path, title, frontmatter, extension, target_folder, content) "
                 "VALUES ('virtual://bad', x'41', '', 'md', '/w', '')");
    open = list_open_draft_snapshots(install.database()).value();
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[0].virtual_path, "virtual://b");
    EXPECT_EQ(open[1].virtual_path, "virtual://a");

    // Deleting is repeatable: the second call finds no row and still succeeds.
    ASSERT_TRUE(delete_draft_snapshot(install.database(), "virtual://a"));
    ASSERT_TRUE(delete_draft_snapshot(install.database(), "virtual://a"));
    EXPECT_EQ(install.count("SELECT COUNT(*) FROM draft_snapshots WHERE virtual_path = 'virtual://a'"), 0);
}

} // namespace
} // namespace ostrel::documents
