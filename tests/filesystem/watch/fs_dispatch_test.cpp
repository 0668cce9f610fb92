/*
 * Checks what the dispatch of a settled batch does to the page's events, the index rows, the
 * chunks and the queue. Each test puts files and rows in place, makes the change on disk where it
 * matters, and then dispatches a batch by hand, so no watcher or quiet time takes part. The order
 * under test is the page's notice first, index work next, statistics last. Helpers read the
 * results back through SQL and the recording sink, and the final test checks the payload builder
 * alone.
 */
#include "filesystem/watch/fs_dispatch.hpp"

#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "filesystem/document_id.hpp"
#include "filesystem/scan/index_document_file.hpp"
#include "filesystem/watch/dispatch_fixture.hpp"
#include "filesystem/watch/file_change_payload.hpp"
#include "support/log_capture.hpp"
#include "util/text.hpp"

namespace ostrel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::DispatchFixture;
using testing::LogCapture;
using testing::created;
using testing::deleted;
using testing::document_with_id;
using testing::modified;
using testing::moved;
using testing::read_text;

// Two distinct ids, so that a test can tell a row that kept its document from one that was given
// another.
constexpr const char* kIdA = "doc_aaaaaaaaaaaa";
constexpr const char* kIdB = "doc_bbbbbbbbbbbb";

class FsDispatchTest : public ::testing::Test {
protected:
    // A document indexed before the batch, with one chunk.
    std::filesystem::path indexed(const std::string& relative, const std::string& id)
    {
        // The id is already in the file when it is indexed, which is why index_document_file()
        // must report that same id.
        const auto path = fixture.write(relative, document_with_id(id));
        auto done = index_document_file(fixture.database(), path);
        EXPECT_TRUE(done && *done == id);
        // The chunk is inserted by hand. Tests count it afterwards to tell a row that was
        // repointed, which keeps its chunk, from one that was removed and indexed anew.
        fixture.exec("INSERT INTO chunks (document_id, chunk_index, content, content_hash) VALUES ('" + id +
                     "', 0, 'c', 'h')");
        return path;
    }
    std::string path_of(const std::string& id)
    {
        auto values = fixture.column("SELECT file_path FROM document_index WHERE id = '" + id + "'");
        // The marker cannot be mistaken for a path, so a test can assert that the row is absent.
        return values.empty() ? "<no row>" : values.front();
    }
    std::vector<std::string> chunk_jobs()
    {
        // Each job reads "id priority", for example "doc_aaaaaaaaaaaa 5", in the order of
        // queueing. Jobs that are no longer pending are left out.
        return fixture.column("SELECT document_id || ' ' || priority FROM indexing_queue "
                              "WHERE operation = 'chunk' AND status = 'pending' ORDER BY id");
    }
    nlohmann::json changes_payload()
    {
        auto events = fixture.sink().named("fs:changes");
        // A batch yields a single fs:changes event, whatever its size. With none recorded the
        // result is a null value, which fails the caller's comparison instead of reading from an
        // empty list.
        EXPECT_EQ(events.size(), 1u);
        return events.empty() ? nlohmann::json() : events.front().payload;
    }
    std::vector<nlohmann::json> stats_events()
    {
        std::vector<nlohmann::json> out;
        for (auto& event : fixture.sink().named("indexing:stats"))
            out.push_back(event.payload);
        return out;
    }

    // Made anew for each test, so rows, jobs and recorded events do not carry over.
    DispatchFixture fixture;
};

TEST_F(FsDispatchTest, NewDocumentIsToldToThePageFirstThenIndexedAndQueued)
{
    const auto path = fixture.write("new.md", "# New\n");
    // Stays -1 if the page is never told, which keeps that case apart from 0, an index that was
    // still empty at that moment.
    std::int64_t rows_when_told = -1;
    // The sink calls this during the delivery, so the count shows the index as it stood before the
    // dispatch went on. The lambda refers to a local variable, so the dispatch has to happen
    // within this test.
    fixture.sink().on_deliver = [&](const std::string& event) {
        if (event == "fs:changes")
            rows_when_told = fixture.count("SELECT COUNT(*) FROM document_index");
    };
    LogCapture log;
    fixture.dispatch({created(path)});

    EXPECT_EQ(changes_payload(), nlohmann::json::parse(R"([{"change_type":"created","path":")" + display_path(path) + "\"}]"));
    EXPECT_EQ(rows_when_told, 0);
    // The file was written without an id; the dispatch put one into it, and the row and the job
    // must carry the same one.
    const auto id = read_document_id_from_file(path);
    ASSERT_TRUE(id);
    EXPECT_EQ(path_of(*id), display_path(path));
    EXPECT_THAT(chunk_jobs(), ElementsAre(*id + " 5"));
    EXPECT_TRUE(log.contains("File watcher detected 1 changes"));
    EXPECT_TRUE(log.contains("Auto-discovered new file: " + display_path(path)));
    // Jobs are pending: the page hears of them; nothing was deleted or moved, so no second event.
    ASSERT_EQ(stats_events().size(), 1u);
    // One job waits, so isRunning is true and queuePending is 1. The document has its row but
    // still counts 0 in totalIndexed.
    EXPECT_EQ(stats_events()[0], nlohmann::json::parse(
                                     R"({"isRunning":true,"isPaused":false,"queuePending":1,"queueProcessing":0,"totalIndexed":0})"));
    // The event order: the page's notice first, the statistics after the index work.
    EXPECT_EQ(fixture.sink().events().front().name, "fs:changes");
}

TEST(FsDispatchRoots, OutsideTheIndexedAreaOnlyThePageIsTold)
{
    // The first file lies in a root whose indexing is off, the second under no root at all; both
    // are left out of the index for different reasons.
    DispatchFixture fixture(/*indexing=*/false);
    const auto in_root = fixture.write("off.md", "# Off\n");
    const auto outside = fixture.dir().write("elsewhere/x.md", "# X\n");
    fixture.dispatch({created(in_root), created(outside)});
    EXPECT_EQ(fixture.sink().named("fs:changes").size(), 1u);
    EXPECT_EQ(fixture.count("SELECT COUNT(*) FROM document_index"), 0);
    // Leaving a file out of the index also means not writing an id into it.
    EXPECT_EQ(read_document_id_from_file(in_root), std::nullopt);
    EXPECT_TRUE(fixture.sink().named("indexing:stats").empty());
}

TEST_F(FsDispatchTest, ChangedDocumentIsRequeuedAndItsFileLeftAlone)
{
    const auto path = indexed("a.md", kIdA);
    // Taken after the indexing, so the later comparison covers only what the dispatch itself might
    // write.
    const std::string before = read_text(path);
    fixture.dispatch({modified(path)});
    // The id comes from the index row of that path, so the page can match the change to a
    // document.
    EXPECT_EQ(changes_payload()[0]["document_id"], kIdA);
    EXPECT_THAT(chunk_jobs(), ElementsAre(std::string(kIdA) + " 5"));
    EXPECT_EQ(read_text(path), before);
}

TEST_F(FsDispatchTest, ChangedDocumentThatLostItsIdGetsItBack)
{
    const auto path = indexed("a.md", kIdA);
    // Truncating drops the front matter and the id with it. The index still knows the path, and
    // that row is the source from which the id is restored.
    std::ofstream(path, std::ios::trunc) << "Edited elsewhere, front matter gone\n";
    fixture.dispatch({modified(path)});
    EXPECT_EQ(read_document_id_from_file(path), kIdA);
    EXPECT_THAT(read_text(path), HasSubstr("Edited elsewhere"));
    EXPECT_THAT(chunk_jobs(), ElementsAre(std::string(kIdA) + " 5"));
}

TEST_F(FsDispatchTest, ChangedDocumentWithAnotherIdIsReconciledBeforeItIsQueued)
{
    const auto path = indexed("a.md", kIdA);
    // The file now claims kIdB while its row still says kIdA.
    std::ofstream(path, std::ios::trunc) << document_with_id(kIdB);
    fixture.dispatch({modified(path)});
    EXPECT_EQ(path_of(kIdB), display_path(path));
    // The chunk was inserted under kIdA. Finding it under kIdB shows that the document was given
    // the new id with its chunks, and the queued job must name the new id too.
    EXPECT_EQ(fixture.rows_of("chunks", kIdB), 1);
    EXPECT_THAT(chunk_jobs(), ElementsAre(std::string(kIdB) + " 5"));
}

TEST_F(FsDispatchTest, ModifiedFileTheIndexDoesNotKnowTouchesNothing)
{
    const auto path = fixture.write("plain.txt", "words\n");
    fixture.dispatch({modified(path)});
    // Without a row there is no id to report, so the payload has no document_id. A modification
    // alone does not bring a file into the index, nor does it cause a statistics event.
    EXPECT_EQ(changes_payload(), nlohmann::json::parse(R"([{"change_type":"modified","path":")" + display_path(path) + "\"}]"));
    EXPECT_EQ(fixture.count("SELECT COUNT(*) FROM document_index"), 0);
    EXPECT_EQ(read_text(path), "words\n");
    EXPECT_TRUE(stats_events().empty());
}

TEST_F(FsDispatchTest, DeletedDocumentLeavesTheIndexAndTheStatisticsAreRecounted)
{
    const auto path = indexed("a.md", kIdA);
    // The file has to be gone before the dispatch, as it would be after a real deletion.
    std::filesystem::remove(path);
    LogCapture log;
    fixture.dispatch({deleted(path)});
    EXPECT_EQ(changes_payload()[0]["document_id"], kIdA);
    EXPECT_EQ(path_of(kIdA), "<no row>");
    EXPECT_EQ(fixture.rows_of("chunks", kIdA), 0);
    EXPECT_TRUE(log.contains("Cleaned up index for deleted file: " + display_path(path)));
    // No job is pending, yet one statistics event is sent, because a deletion changes the totals.
    ASSERT_EQ(stats_events().size(), 1u);
    EXPECT_EQ(stats_events()[0]["isRunning"], false);
    EXPECT_EQ(fixture.count("SELECT value FROM indexing_stats WHERE key = 'total_documents'"), 0);
}

TEST_F(FsDispatchTest, RenameSeenAsDeletionAndCreationKeepsTheDocument)
{
    const auto old_path = indexed("old.md", kIdA);
    const auto new_path = fixture.root() / "new.md";
    std::filesystem::rename(old_path, new_path);
    // The deletion comes first in the batch; the creation is still handled first.
    fixture.dispatch({deleted(old_path), created(new_path)});
    EXPECT_EQ(path_of(kIdA), display_path(new_path));
    // Had the deletion been handled first, the row and its chunk would have been removed and the
    // creation would have produced a document without this chunk.
    EXPECT_EQ(fixture.rows_of("chunks", kIdA), 1);
    EXPECT_THAT(chunk_jobs(), ElementsAre(std::string(kIdA) + " 5"));
}

TEST_F(FsDispatchTest, MovedDocumentIsRepointedAndRequeued)
{
    const auto old_path = indexed("a.md", kIdA);
    const auto new_path = fixture.root() / "b.md";
    std::filesystem::rename(old_path, new_path);
    LogCapture log;
    fixture.dispatch({moved(old_path, new_path)});
    // The inner braces make one object of four pairs, wrapped in an array. Both sides are compared
    // as text.
    EXPECT_EQ(changes_payload().dump(), nlohmann::json::array({{{"change_type", "moved"},
                                                                {"document_id", kIdA},
                                                                {"from", display_path(old_path)},
                                                                {"path", display_path(new_path)}}})
                                            .dump());
    // In the text [{"change_type" the bracket, the brace and the quote take positions 0 to 2, so
    // the first key starts at 3.
    EXPECT_EQ(changes_payload().dump().find("change_type"), 3u);
    EXPECT_EQ(path_of(kIdA), display_path(new_path));
    // The file name is a column of its own and has to follow the path.
    EXPECT_THAT(fixture.column("SELECT file_name FROM document_index WHERE id = 'doc_aaaaaaaaaaaa'"), ElementsAre("b.md"));
    EXPECT_THAT(chunk_jobs(), ElementsAre(std::string(kIdA) + " 5"));
    EXPECT_TRUE(log.contains("Updated path for moved file: " + display_path(old_path) + " → " + display_path(new_path)));
    // The last event is the one caused by the move. It says isRunning false although a chunk job
    // is pending, unlike the single event after a plain creation.
    EXPECT_EQ(stats_events().back()["isRunning"], false);
}

TEST_F(FsDispatchTest, MovedFileTheIndexDidNotKnowIsIndexedAsNew)
{
    // The old path has neither a file nor a row, so there is nothing to repoint and the new path
    // is treated like a creation.
    const auto old_path = fixture.root() / "ghost.md";
    const auto new_path = fixture.write("real.md", "# Real\n");
    fixture.dispatch({moved(old_path, new_path)});
    const auto id = read_document_id_from_file(new_path);
    ASSERT_TRUE(id);
    EXPECT_EQ(path_of(*id), display_path(new_path));
    EXPECT_THAT(chunk_jobs(), ElementsAre(*id + " 5"));
}

TEST_F(FsDispatchTest, DocumentRenamedToAnotherExtensionLeavesTheIndex)
{
    const auto old_path = indexed("a.md", kIdA);
    // The new name ends in .bak, which is not a document's extension, so the move acts as a
    // deletion for the index.
    const auto new_path = fixture.root() / "a.md.bak";
    std::filesystem::rename(old_path, new_path);
    fixture.dispatch({moved(old_path, new_path)});
    EXPECT_EQ(path_of(kIdA), "<no row>");
    EXPECT_EQ(fixture.rows_of("chunks", kIdA), 0);
}

TEST_F(FsDispatchTest, DocumentMovedOutOfTheIndexedAreaKeepsItsRowButNotItsChunks)
{
    const auto archive = fixture.dir().path() / "archive";
    std::filesystem::create_directories(archive);
    // The archive is a known root with indexing off. Both roots must be listed, since the call
    // replaces the whole set.
    fixture.set_roots({{fixture.root(), true}, {archive, false}});
    const auto old_path = indexed("a.md", kIdA);
    const auto new_path = archive / "a.md";
    std::filesystem::rename(old_path, new_path);
    fixture.dispatch({moved(old_path, new_path)});
    // The row follows the file, so the document keeps its id, but its chunks go and no job is
    // queued to make new ones.
    EXPECT_EQ(path_of(kIdA), display_path(new_path));
    EXPECT_EQ(fixture.rows_of("chunks", kIdA), 0);
    EXPECT_TRUE(chunk_jobs().empty());
}

TEST_F(FsDispatchTest, MovedFolderRepointsTheRowsBelowItOnly)
{
    const auto a = indexed("old/a.md", kIdA);
    const auto b = indexed("old/deeper/b.md", kIdB);
    // The sibling shares the text prefix "old" but not the folder, so matching has to include the
    // separator. OLD differs only in case, which makes the test depend on a file system that keeps
    // the two apart.
    const auto sibling = indexed("old-notes/c.md", "doc_cccccccccccc");
    const auto other_case = indexed("OLD/d.md", "doc_dddddddddddd");
    std::filesystem::rename(fixture.root() / "old", fixture.root() / "new");
    LogCapture log;
    fixture.dispatch({moved(fixture.root() / "old", fixture.root() / "new")});
    EXPECT_EQ(path_of(kIdA), display_path(fixture.root() / "new" / "a.md"));
    EXPECT_EQ(path_of(kIdB), display_path(fixture.root() / "new" / "deeper" / "b.md"));
    EXPECT_EQ(path_of("doc_cccccccccccc"), display_path(sibling));
    EXPECT_EQ(path_of("doc_dddddddddddd"), display_path(other_case));
    // Two rows are re-keyed, old/a.md and old/deeper/b.md, so rows in nested folders count as
    // well.
    EXPECT_TRUE(log.contains("Re-keyed 2 index rows for moved folder " + display_path(fixture.root() / "old") +
                             " → " + display_path(fixture.root() / "new")));
}

TEST_F(FsDispatchTest, DeletedFolderRemovesOnlyTheRowsWhoseFilesAreGone)
{
    indexed("gone/a.md", kIdA);
    const auto kept = indexed("gone/b.md", kIdB);
    std::filesystem::remove_all(fixture.root() / "gone");
    // b.md was recreated at the same path before the batch ran.
    fixture.write("gone/b.md", document_with_id(kIdB));
    LogCapture log;
    // The batch names only the folder; the rows below it are judged one by one against the disk.
    // The recreated b.md therefore keeps its row, and the log counts 1 instead of 2.
    fixture.dispatch({deleted(fixture.root() / "gone")});
    EXPECT_EQ(path_of(kIdA), "<no row>");
    EXPECT_EQ(path_of(kIdB), display_path(kept));
    EXPECT_TRUE(log.contains("Cleaned up 1 index rows under deleted folder: " + display_path(fixture.root() / "gone")));
}

TEST_F(FsDispatchTest, NewFolderIsScannedAndItsDocumentsIndexed)
{
    // Five files are written but four are expected below: the two .md files, the .markdown file in
    // the subfolder and the .txt file. The PDF is left out.
    for (const char* name : {"one.md", "two.md", "sub/three.markdown", "notes.txt", "scan.pdf"})
        fixture.write(std::string("folder/") + name, "Some words\n");
    LogCapture log;
    fixture.dispatch({created(fixture.root() / "folder")});
    EXPECT_EQ(fixture.count("SELECT COUNT(*) FROM document_index"), 4);
    EXPECT_EQ(chunk_jobs().size(), 4u);
    EXPECT_TRUE(log.contains("Discovered 4 files under new folder \"" + (fixture.root() / "folder").string() + "\""));
    // Plain text is indexed, but nothing is written into it.
    EXPECT_EQ(read_text(fixture.root() / "folder" / "notes.txt"), "Some words\n");
    // A Markdown file does get its id written in, unlike the text file.
    EXPECT_TRUE(read_document_id_from_file(fixture.root() / "folder" / "one.md"));
}

TEST_F(FsDispatchTest, DeletedUpperCaseAndTextDocumentsLeaveTheIndex)
{
    // The scanner indexes these extensions, so the dispatch must find them again.
    const auto upper = indexed("Report.MD", kIdA);
    const auto text = fixture.write("notes.txt", "plain\n");
    auto text_id = index_document_file(fixture.database(), text);
    // Checks both that the indexing succeeded and that it returned an id; either one may be absent
    // by itself.
    ASSERT_TRUE(text_id && *text_id);
    std::filesystem::remove(upper);
    std::filesystem::remove(text);
    fixture.dispatch({deleted(upper), deleted(text)});
    EXPECT_EQ(fixture.count("SELECT COUNT(*) FROM document_index"), 0);
}

TEST_F(FsDispatchTest, LargeBatchesFindEveryId)
{
    // All inserts run in one transaction, which spares a commit for each of the 1200 rows.
    std::string rows = "BEGIN;";
    std::vector<SettledChange> batch;
    for (int index = 0; index < 1200; ++index) {
        const std::string path = (fixture.root() / ("f" + std::to_string(index) + ".md")).string();
        // Four characters of prefix, twelve hexadecimal digits and the terminating null make 17.
        char id[17];
        std::snprintf(id, sizeof id, "doc_%012x", index);
        rows += std::string("INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title) "
                            "VALUES ('") + id + "', '" + path + "', 'f', '', 'x', 'f');";
        // No file is created for these paths; the rows alone must be enough to find the ids.
        batch.push_back(modified(path));
    }
    fixture.exec(rows + "COMMIT;");
    fixture.dispatch(std::move(batch));
    const auto payload = changes_payload();
    ASSERT_EQ(payload.size(), 1200u);
    for (const auto& item : payload)
        EXPECT_TRUE(item.contains("document_id")) << item.dump();
    // The payload keeps the order of the batch, so the last item belongs to index 1199, which is
    // 4af in hexadecimal (1024 + 160 + 15).
    EXPECT_EQ(payload[1199]["document_id"], "doc_0000000004af");
}

TEST(FileChangePayload, KeysAreAlphabeticalAndAbsentOnesLeftOut)
{
    // The fields are the path, the kind, the old path and the document id. Only the move fills all
    // four, so the other two items must show neither `from` nor `document_id`.
    std::vector<SettledChange> batch = {
        {"/w/b.md", FileChangeType::Moved, "/w/a.md", "doc_aaaaaaaaaaaa"},
        {"/w/c.md", FileChangeType::Created, {}, std::nullopt},
        {"/w/folder", FileChangeType::Deleted, {}, std::nullopt},
    };
    // Comparing the dumped text, not parsed values, is what makes the order of the keys count.
    EXPECT_EQ(build_file_change_payload(batch).dump(),
              R"([{"change_type":"moved","document_id":"doc_aaaaaaaaaaaa","from":"/w/a.md","path":"/w/b.md"},)"
              R"({"change_type":"created","path":"/w/c.md"},{"change_type":"deleted","path":"/w/folder"}])");
}

} // namespace
} // namespace ostrel
