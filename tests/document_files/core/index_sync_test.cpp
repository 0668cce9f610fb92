// sync_document_index through the dispatcher, against real roots, files and rows.

#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>

#include "document_files/core/file_first_app.hpp"
#include "document_files/core/sync_change_rule.hpp"
#include "support/log_capture.hpp"
#include "util/log.hpp"

namespace ostrel::testing {
namespace {

using nlohmann::json;

// Compares the index rows with the files on disk by calling the real command through the
// dispatcher. A test prepares files, rows or settings in `app`, calls `sync()` and checks the
// lists `newFiles`, `changedFiles` and `deletedFiles`; the last test looks at the jobs a sync
// leaves in `indexing_queue`. Rows arrive in two ways: `index()` runs `index_file` on a real file,
// while `insert_row` writes a row straight away, so a row can name a file that does not exist.
// googletest builds a new fixture for each test and runs `SetUp` first, so no rows or roots carry
// over from one test to the next.
class IndexSync : public ::testing::Test {
protected:
    void SetUp() override { app.use_workspace_root(); }

    json sync() { return app.answer("sync_document_index"); }
    void index(const std::string& path)
    {
        app.answer("index_file", {{"filePath", path}, {"mintIfMissing", true}});
    }
    static std::vector<std::string> sorted(const json& list)
    {
        // The tests treat the order of a reported list as open, so lists of several paths are
        // sorted before comparing. `get` throws if the value is not an array of strings, which
        // fails the test.
        auto items = list.get<std::vector<std::string>>();
        std::sort(items.begin(), items.end());
        return items;
    }

    FileFirstApp app;
};

TEST_F(IndexSync, AnEmptyIndexListsEveryScannedFileAsNew)
{
    const std::string a = app.write_doc("a.md", "A\n");
    const std::string b = app.write_doc("sub/b.txt", "B\n");
    app.write_doc(".hidden/c.md", "C\n");
    app.write_doc("node_modules/d.md", "D\n");
    app.write_doc("picture.png", "P");
    const json diff = sync();
    // Three of the five files are left out: one in a dot folder, one in `node_modules` and one
    // with the extension `.png`. The expected list has to be in sorted order itself, and `a.md`
    // does sort before `sub/b.txt`.
    EXPECT_EQ(sorted(diff["newFiles"]), (std::vector<std::string>{a, b}));
    EXPECT_EQ(diff["changedFiles"], json::array());
    EXPECT_EQ(diff["deletedFiles"], json::array());
}

TEST_F(IndexSync, OnlyChangedBytesCountAsChanged)
{
    const std::string same = app.write_doc("same.md", doc_with_id("doc_aaaaaaaaaaaa"));
    const std::string edited = app.write_doc("edited.md", doc_with_id("doc_bbbbbbbbbbbb"));
    // Both files must be indexed before one is edited, because the later sync compares against
    // what was stored here.
    index(same);
    index(edited);
    // Comparing the whole answer also pins its shape: three keys that are present even when their
    // lists are empty, and no others.
    EXPECT_EQ(sync(), json({{"newFiles", json::array()}, {"changedFiles", json::array()}, {"deletedFiles", json::array()}}));

    // Only the time stamp of `same.md` moves, by an hour, and its bytes stay as they were. It must
    // not show up below, so a newer time alone does not make a file changed.
    std::filesystem::last_write_time(same, std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
    app.write_doc("edited.md", doc_with_id("doc_bbbbbbbbbbbb", "New words.\n"));
    const json diff = sync();
    EXPECT_EQ(diff["changedFiles"], json({edited}));
    EXPECT_EQ(diff["newFiles"], json::array());
}

TEST_F(IndexSync, AStoredHashOfTheBytesKeepsARowQuiet)
{
    // What a writer that creates a document and its row stores, so the next sync stays quiet.
    const std::string path = app.write_doc("created.md", doc_with_id("doc_cccccccccccc"));
    // The row gets the hash of the bytes now on disk, worked out by the same function the
    // assertions below use, so stored and current value agree.
    app.insert_row("doc_cccccccccccc", path, document_files::sync_content_hash(path));
    EXPECT_EQ(sync()["changedFiles"], json::array());
    EXPECT_FALSE(document_files::is_reported_changed(document_files::sync_content_hash(path),
                                                     document_files::sync_content_hash(path)));
    // No stored hash counts as changed, so a row that never received one is reported rather than
    // passed over.
    EXPECT_TRUE(document_files::is_reported_changed(std::nullopt, document_files::sync_content_hash(path)));
    // The file is untouched here and only the stored column is overwritten, yet the row is now
    // reported: the stored hash decides, not the mere presence of a row.
    app.execute("UPDATE document_index SET file_hash = ''");
    EXPECT_EQ(sync()["changedFiles"], json({path}));
}

TEST_F(IndexSync, DeletedAreRowsWhoseFileIsGoneAndThatHaveAFile)
{
    const std::string gone = app.doc_path("gone.md");
    const std::string hidden = app.write_doc(".drafts/kept.md", "kept\n");
    const std::filesystem::path outside = app.home() / "outside.md";
    std::ofstream(outside) << "outside\n";
    // Of these five rows only the first is reported. The second and third name files that exist
    // but lie in a dot folder and outside the workspace, so being missed by the scan is not enough
    // to count as deleted. The last two hold scheme addresses instead of disk paths and are never
    // looked for as files.
    app.insert_row("doc_000000000001", gone);
    app.insert_row("doc_000000000002", hidden);
    app.insert_row("doc_000000000003", outside.string());
    app.insert_row("doc_000000000004", "virtual://draft-1");
    app.insert_row("doc_000000000005", "ostrel://help/intro.md");
    EXPECT_EQ(sync()["deletedFiles"], json({gone}));
}

TEST_F(IndexSync, ARootThatIsAwayIsNotTakenAsEmptied)
{
    const std::filesystem::path away = app.home() / "usb-disk";
    // `away` is a configured root whose folder has not been created yet. The row below it must
    // stay out of `deletedFiles`, while the missing file of the root that is present is still
    // reported.
    app.set_roots({{app.workspace(), true}, {away, true}});
    app.insert_row("doc_000000000001", (away / "notes/a.md").string());
    app.insert_row("doc_000000000002", app.doc_path("gone.md"));
    const json diff = sync();
    EXPECT_EQ(diff["newFiles"], json::array());
    EXPECT_EQ(diff["deletedFiles"], json({app.doc_path("gone.md")}));

    // Once the disk is back, its files are compared again.
    std::filesystem::create_directories(away / "notes");
    std::ofstream(away / "notes" / "b.md") << "b\n";
    const json back = sync();
    EXPECT_EQ(back["newFiles"], json({(away / "notes" / "b.md").string()}));
    // The expected paths are compared with a sorted list, so they must be written in sorted order:
    // this relies on the `usb-disk` path sorting before the workspace path.
    EXPECT_EQ(sorted(back["deletedFiles"]),
              (std::vector<std::string>{(away / "notes/a.md").string(), app.doc_path("gone.md")}));
}

TEST_F(IndexSync, UnreadableSettingsScanNothingButStillReportGoneFiles)
{
    app.write_doc("a.md", "A\n");
    app.insert_row("doc_000000000001", app.doc_path("gone.md"));
    // The bracket is never closed, so the text does not parse as YAML. `a.md` is then not listed
    // as new, because no roots can be read, but the check for gone files still works from the
    // rows.
    std::ofstream(app.config().settings_path(), std::ios::trunc) << "workspaces: [unclosed\n";
    EXPECT_EQ(sync(), json({{"newFiles", json::array()},
                            {"changedFiles", json::array()},
                            {"deletedFiles", json({app.doc_path("gone.md")})}}));
    // A sync must leave the broken settings as they are and not write defaults over what the user
    // typed.
    EXPECT_EQ(read_text(app.config().settings_path()), "workspaces: [unclosed\n");
}

TEST_F(IndexSync, APendingRecoveryReportsNothing)
{
    app.write_doc("a.md", "A\n");
    app.insert_row("doc_000000000001", app.doc_path("gone.md"));
    {
        // The slot is changed under its mutex, and the inner scope releases the lock before
        // `sync()` runs.
        std::lock_guard lock(app.config().recovery_slot().mutex);
        app.config().recovery_slot().pending = PendingRecovery{"settings.yaml.backup", "broken", 0};
    }
    // Without the pending recovery, `a.md` would be new and `gone.md` deleted; with it, both stay
    // unreported.
    EXPECT_EQ(sync(), json({{"newFiles", json::array()}, {"changedFiles", json::array()}, {"deletedFiles", json::array()}}));
    // Indexing is switched on so that the empty queue below is down to the pending recovery and
    // not to this setting.
    app.execute("INSERT INTO settings (key, value) VALUES ('indexing_enabled', 'true')");
    sync();
    EXPECT_EQ(app.count("SELECT COUNT(*) FROM indexing_queue"), 0);
}

TEST_F(IndexSync, QueuesChunkJobsForUnchunkedDocumentsOfIndexingRoots)
{
    const std::filesystem::path quiet = app.home() / "quiet";
    std::filesystem::create_directories(quiet);
    // The flag beside a root says whether its documents are indexed; `quiet` is a root with
    // indexing off.
    app.set_roots({{app.workspace(), true}, {quiet, false}});
    // Rows 1, 3 and 8 are the ones expected in the queue. `Deal.playbook.md` is left out, but a
    // file named just `.playbook.md` is not. The others drop out for a dot folder, an existing
    // chunk, a root with indexing off and a path outside the roots. None of the files needs to
    // exist, since the choice is made from the rows.
    app.insert_row("doc_000000000001", app.doc_path("plain.md"));
    app.insert_row("doc_000000000002", app.doc_path("Deal.playbook.md"));
    app.insert_row("doc_000000000003", app.doc_path("x/.playbook.md"));
    app.insert_row("doc_000000000004", app.doc_path(".config/recipe.md"));
    app.insert_row("doc_000000000005", app.doc_path("chunked.md"));
    app.insert_row("doc_000000000006", (quiet / "q.md").string());
    app.insert_row("doc_000000000007", (app.home() / "outside.md").string());
    app.insert_row("doc_000000000008", app.doc_path("urgent.md"));
    app.execute("INSERT INTO chunks (document_id, chunk_index, content, content_hash) VALUES ('doc_000000000005', 0, 'c', 'h');"
                "INSERT INTO indexing_queue (document_id, operation, priority, status) "
                "VALUES ('doc_000000000008', 'chunk', 15, 'pending')");

    // Only the exact text `true` switches indexing on: a missing row (the empty value here), `1`
    // and `TRUE` all leave the queue at the one job inserted by hand.
    for (const std::string value : {"", "1", "TRUE"}) {
        app.execute("DELETE FROM settings WHERE key = 'indexing_enabled'");
        if (!value.empty())
            app.execute("INSERT INTO settings (key, value) VALUES ('indexing_enabled', '" + value + "')");
        sync();
        EXPECT_EQ(app.count("SELECT COUNT(*) FROM indexing_queue"), 1) << value;
    }

    // This updates the row left by the last round of the loop. If the list ended with the empty
    // value there would be no row, and the update would change nothing.
    app.execute("UPDATE settings SET value = 'true' WHERE key = 'indexing_enabled'");
    LogCapture logs;
    log::get("ostrel_lib::commands::file_first")->set_level(spdlog::level::info);
    sync();
    // New jobs get priority 5, and the job that was already waiting keeps its 15 and is not
    // doubled.
    EXPECT_EQ(app.query_text("SELECT group_concat(document_id || ':' || priority, ' ') FROM "
                             "(SELECT document_id, priority FROM indexing_queue WHERE operation = 'chunk' "
                             "AND status = 'pending' ORDER BY document_id)"),
              "doc_000000000001:5 doc_000000000003:5 doc_000000000008:15");
    // The count is 3 although only two jobs were added, so it includes the document that was
    // already queued.
    EXPECT_TRUE(logs.contains("Sync: scheduled 3 unchunked documents for indexing"));
}

} // namespace
} // namespace ostrel::testing
