// The document record commands through the dispatcher, on real files, a real database and the
// real write guard: what a created document's file and row hold (the row in step with the file as
// the scanner records it), the indexing switch, updates that keep the front matter, renames, the
// delete to the trash, the discard of ephemeral index data, and every refusal.

#include <regex>
#include <sys/stat.h>

#include <gmock/gmock.h>

#include "documents/commands_fixture.hpp"
#include "filesystem/scan/file_entry_build.hpp"
#include "filesystem/frontmatter_document.hpp"
#include "support/log_capture.hpp"
#include "util/time_format.hpp"

namespace ostrel::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Gives each test one registered root folder in a fresh installation, with helpers to create a
// document there and to read back single columns of its row.
class DocumentCommandsTest : public CommandsFixture {
protected:
    DocumentCommandsTest()
    {
        root = make_folder("root");
        // The base constructor has already started the session, so these tests depend on the
        // commands seeing roots that are written to settings.yaml afterwards.
        write_roots({root});
    }

    nlohmann::json create(const std::string& title, const std::string& content)
    {
        return answer("create_document",
                      {{"input", {{"title", title}, {"content", content}, {"rootPath", root.string()}}}});
    }

    // Answers "<no row>" for an unknown id, which differs from the "NULL" that column() gives for
    // an empty field. Both arguments are pasted into the SQL unescaped, so they must not contain
    // quotes.
    std::string row_value(const std::string& column, const std::string& id)
    {
        // `this->` is required because the parameter `column` hides the method of that name.
        const auto values = this->column("SELECT " + column + " FROM document_index WHERE id = '" + id + "'");
        return values.empty() ? "<no row>" : values.front();
    }

    fs::path root;
};

TEST_F(DocumentCommandsTest, CreateWritesTheFileAndARowInStepWithIt)
{
    const auto created = create("Quarterly Plan", "  two\twords\n");
    const std::string id = created["id"];
    EXPECT_TRUE(std::regex_match(id, std::regex("doc_[0-9a-f]{12}"))) << id;
    EXPECT_EQ(created["title"], "Quarterly Plan");
    EXPECT_EQ(created["content"], "  two\twords\n"); // the body as sent
    EXPECT_EQ(created["contentType"], "text/markdown");
    EXPECT_EQ(created["status"], "active");
    EXPECT_TRUE(created["deletedAt"].is_null());
    EXPECT_TRUE(created["source"].is_null());
    EXPECT_TRUE(created["summary"].is_null());
    // All three times are equal after a creation, so a later difference between them shows that
    // something has changed since.
    EXPECT_EQ(created["lastSyncedAt"], created["updatedAt"]);
    EXPECT_EQ(created["createdAt"], created["updatedAt"]);
    EXPECT_THAT(created["createdAt"].get<std::string>(), HasSubstr("+00:00"));

    const fs::path file = created["filePath"].get<std::string>();
    EXPECT_EQ(file.parent_path(), root);
    // The name ends in a slug of the title: "Quarterly Plan" becomes "quarterly-plan". The rename
    // tests below rely on the part in front of the slug being 11 characters long.
    EXPECT_THAT(file.filename().string(), ::testing::EndsWith("-quarterly-plan.md"));
    const std::string text = read_text(file);
    const auto parsed = parse_frontmatter(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(parsed->frontmatter.id, id);
    EXPECT_EQ(parsed->frontmatter.title, "Quarterly Plan");
    // The blank line after the closing dashes belongs to the front matter block. The body follows
    // it byte for byte, leading spaces and tab included.
    EXPECT_THAT(text, ::testing::EndsWith("---\n\n  two\twords\n"));

    // The row holds what the workspace scanner records for this file, so a later index
    // synchronisation sees nothing changed.
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // Seconds and nanoseconds are added up because the row stores the time as text: dropping the
    // fraction would make the strings differ although the file is the same.
    const UtcTime modified{std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)};
    EXPECT_EQ(row_value("file_hash", id), hash_file(file).value());
    EXPECT_EQ(created["fileHash"], hash_file(file).value());
    EXPECT_EQ(row_value("file_size", id), std::to_string(info.st_size));
    EXPECT_EQ(row_value("file_modified_at", id), format_rfc3339(modified, UtcSuffix::PlusZero));
    EXPECT_EQ(row_value("file_path", id), file.string());
    EXPECT_EQ(row_value("file_name", id), file.filename().string());
    // Spaces, tab and newline all separate words, so "  two\twords\n" counts 2; the words of the
    // front matter are not included.
    EXPECT_EQ(row_value("word_count", id), "2");
    EXPECT_EQ(row_value("index_status", id), "pending");
    EXPECT_EQ(row_value("tags", id), "NULL");

    // get_document answers the whole file, front matter included.
    const auto fetched = answer("get_document", {{"id", id}});
    // This differs from the answer to the creation, which held only the body. An editor that sends
    // this text back therefore sends a whole document, a case the update handles separately.
    EXPECT_EQ(fetched["content"], text);
    EXPECT_EQ(fetched["filePath"], file.string());
}

TEST_F(DocumentCommandsTest, AnotherSpellingOfTheRootLandsInTheRootAsStored)
{
    fs::create_directory_symlink(root, workspace() / "link-to-root");
    // A trailing slash and a symbolic link both lead to the same folder. Both rounds also use the
    // same title there, so the second document needs a file name of its own, as two rows cannot
    // share a file path.
    for (const fs::path& spelling : {fs::path(root.string() + "/"), workspace() / "link-to-root"}) {
        const auto created = answer("create_document",
                                    {{"input", {{"title", "Spelled"}, {"content", "x"}, {"rootPath", spelling.string()}}}});
        // The parent must be the root as the settings spell it. If the caller's spelling were
        // kept, the second round would give a path under link-to-root, and comparisons with the
        // stored root by text would miss it.
        EXPECT_EQ(fs::path(created["filePath"].get<std::string>()).parent_path(), root) << spelling;
    }
}

TEST_F(DocumentCommandsTest, AnEmptyDocumentCountsNoWords)
{
    // The front matter written into the file must not count, or an empty body would give more than
    // 0.
    const auto created = create("Empty", "");
    EXPECT_EQ(created["content"], "");
    EXPECT_EQ(row_value("word_count", created["id"]), "0");
}

TEST_F(DocumentCommandsTest, CreateRefusesAFolderThatIsNoRootAndBadArguments)
{
    const fs::path elsewhere = make_folder("elsewhere");
    LogCapture logs;
    EXPECT_EQ(refusal("create_document", {{"input", {{"title", "T"}, {"content", "c"}, {"rootPath", elsewhere.string()}}}}),
              "Path is not a registered workspace root: " + elsewhere.string());
    // The refusal also leaves a trace in the log, naming the folder as the caller sent it.
    EXPECT_TRUE(logs.contains("not a registered workspace root: " + elsewhere.string()));
    EXPECT_TRUE(fs::is_empty(elsewhere));
    // Two different failures: here `input` is present but lacks a field, while in the next call
    // the whole `input` key is absent. Each has its own text after the same beginning.
    EXPECT_EQ(refusal("create_document", {{"input", {{"title", "T"}, {"content", "c"}}}}),
              "invalid args `input` for command `create_document`: missing field `rootPath`");
    EXPECT_EQ(refusal("create_document"), "invalid args `input` for command `create_document`: command "
                                          "create_document missing required key input");
    // Every refusal above must come before anything is written, so neither a row nor a file may be
    // left behind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM document_index"), 0);
    EXPECT_TRUE(fs::is_empty(root));
}

TEST_F(DocumentCommandsTest, OnlyTheExactSettingTrueQueuesAChunkJob)
{
    // `stored` is the text of the setting, nullopt meaning that the settings table has no such
    // row; `jobs` is the number of queue entries one creation should add.
    struct Case {
        std::optional<std::string> stored;
        int jobs;
    };
    // "TRUE" and "1" are here because a more lenient reading would accept them. The comparison is
    // exact, so they leave indexing off just as "false" and a missing row do.
    for (const Case& c : {Case{std::nullopt, 0}, Case{"false", 0}, Case{"TRUE", 0}, Case{"1", 0}, Case{"true", 1}}) {
        // All rounds share one database, so the value of the previous round has to go first;
        // otherwise the nullopt case would depend on its place in the list.
        exec("DELETE FROM settings WHERE key = 'indexing_enabled'");
        if (c.stored)
            exec("INSERT INTO settings (key, value) VALUES ('indexing_enabled', '" + *c.stored + "')");
        const std::string id = create("Doc", "body")["id"];
        // The count is limited to this round's document, so jobs of other rounds cannot disturb
        // it.
        EXPECT_EQ(count("SELECT COUNT(*) FROM indexing_queue WHERE document_id = '" + id + "'"), c.jobs)
            << c.stored.value_or("<absent>");
        if (c.jobs) {
            // In SQLite, joining text with NULL gives NULL for the whole expression. IFNULL turns
            // the missing model into "none" so that the other three values stay visible.
            EXPECT_THAT(column("SELECT operation || ' ' || priority || ' ' || status || ' ' || IFNULL(model_id, 'none') "
                             "FROM indexing_queue WHERE document_id = '" + id + "'"),
                      ElementsAre("chunk 15 pending none"));
        }
    }
}

TEST_F(DocumentCommandsTest, UpdatedContentKeepsTheFrontMatter)
{
    const auto created = create("Notes", "first body\n");
    const std::string id = created["id"];
    const fs::path file = created["filePath"].get<std::string>();
    // Cuts the 11 characters of "first body\n" off the end. What remains is the front matter with
    // its closing dashes and the blank line, which the update must leave unchanged.
    const std::string block = read_text(file).substr(0, read_text(file).size() - std::string("first body\n").size());

    // Sending back the body the creation answered replaces only the body.
    auto updated = answer("update_document", {{"id", id}, {"input", {{"content", "second body\n"}}}});
    EXPECT_EQ(read_text(file), block + "second body\n");
    // An update answers the whole file, although the text sent was only a body.
    EXPECT_EQ(updated["content"], block + "second body\n");
    EXPECT_EQ(parse_frontmatter(read_text(file))->frontmatter.id, id);

    // A whole document (as get_document answers it) is written as sent.
    const std::string whole = "---\nid: " + id + "\ntitle: Notes\nstatus: review\n---\n\nthird\n";
    // The content starts with a front matter block of its own, so it replaces the old block
    // instead of being placed below it. Otherwise the file would hold two blocks, and the new
    // status line would end up in the body.
    answer("update_document", {{"id", id}, {"input", {{"content", whole}}}});
    EXPECT_EQ(read_text(file), whole);
    // The row's cached facts are left for the next index synchronisation.
    EXPECT_EQ(row_value("file_hash", id), created["fileHash"]);
}

TEST_F(DocumentCommandsTest, ANewTitleRenamesTheFileAndTheRowFollows)
{
    const auto created = create("Draft", "body");
    const std::string id = created["id"];
    const fs::path old_file = created["filePath"].get<std::string>();

    // The same title renames nothing.
    answer("update_document", {{"id", id}, {"input", {{"title", "Draft"}}}});
    EXPECT_TRUE(fs::exists(old_file));

    // Capturing starts after the update with the unchanged title, so the messages checked below
    // come from the actual rename.
    LogCapture logs;
    const auto updated = answer("update_document", {{"id", id}, {"input", {{"title", "Final Report"}}}});
    const fs::path new_file = updated["filePath"].get<std::string>();
    EXPECT_FALSE(fs::exists(old_file));
    EXPECT_TRUE(fs::exists(new_file));
    EXPECT_EQ(new_file.parent_path(), root);
    // The first 11 characters of the old name are kept and only the slug changes, from "draft" to
    // "final-report".
    EXPECT_EQ(new_file.filename().string(), old_file.filename().string().substr(0, 11) + "final-report.md");
    EXPECT_EQ(updated["title"], "Final Report");
    EXPECT_EQ(row_value("file_name", id), new_file.filename().string());
    // The answer is read from the new path: a row still pointing at the old name could not give
    // this text.
    EXPECT_EQ(updated["content"], read_text(new_file));
    EXPECT_TRUE(logs.contains("Renamed file to: \"" + new_file.string() + "\""));
    EXPECT_TRUE(logs.contains("update_document called: id=" + id));
}

TEST_F(DocumentCommandsTest, ARenameIsUndoneWhenTheRowCannotFollowIt)
{
    const auto created = create("Draft", "body");
    const std::string id = created["id"];
    const fs::path old_file = created["filePath"].get<std::string>();
    // A stale row already holds the name the new title leads to (its file is gone), so the row of
    // this document cannot take that path.
    const fs::path taken = root / (old_file.filename().string().substr(0, 11) + "final.md");
    // Only the row is inserted and no file is made. Nothing on disk is in the way of the rename,
    // so the conflict shows up when the database refuses the second row with this path.
    exec("INSERT INTO document_index (id, file_path, file_name, file_hash, file_size, file_modified_at, title, "
         "word_count, index_status, created_at, updated_at) VALUES ('doc_0000000000bb', '" + taken.string() +
         "', 'final.md', 'h', 1, 't', 'Final', 0, 'indexed', 'c', 'u')");

    // Title and content are sent together so that the checks below can tell whether either half of
    // the failed update was kept.
    EXPECT_THAT(refusal("update_document", {{"id", id}, {"input", {{"title", "Final"}, {"content", "new"}}}}),
                HasSubstr("UNIQUE constraint failed"));
    // The file is back under the name its row still holds, its text untouched.
    EXPECT_TRUE(fs::exists(old_file));
    EXPECT_FALSE(fs::exists(taken));
    // The body is still "body" and not "new", so a failed rename also keeps the new content out of
    // the file.
    EXPECT_THAT(read_text(old_file), ::testing::EndsWith("\n\nbody"));
    EXPECT_EQ(row_value("file_path", id), old_file.string());
    // The title is part of the same failed change and must not be stored without the path that
    // goes with it.
    EXPECT_EQ(row_value("title", id), "Draft");
}

TEST_F(DocumentCommandsTest, ASummaryAloneChangesTheRowAndNotTheFile)
{
    const auto created = create("Plain", "body");
    const std::string id = created["id"];
    const fs::path file = created["filePath"].get<std::string>();
    const std::string before = read_text(file);
    // A null title counts as a field that was not sent, not as an empty title. If it were taken as
    // a value, this call would be refused or would rename the file.
    const auto updated = answer("update_document", {{"id", id}, {"input", {{"summary", "A short summary"}, {"title", nullptr}}}});
    EXPECT_EQ(updated["summary"], "A short summary");
    // Reading through the old path checks two things at once: the file was not renamed, and its
    // text was not rewritten.
    EXPECT_EQ(read_text(file), before);
    // Later updates store SQLite's own time form.
    EXPECT_TRUE(std::regex_match(updated["updatedAt"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")))
        << updated["updatedAt"];
}

TEST_F(DocumentCommandsTest, ANewTitleForAMissingFileOnlyRetitlesTheRow)
{
    const auto created = create("Gone", "body");
    const std::string id = created["id"];
    // Removes the file behind the application's back, so the row points at a path that no longer
    // exists.
    fs::remove(created["filePath"].get<std::string>());
    const auto updated = answer("update_document", {{"id", id}, {"input", {{"title", "Still Gone"}}}});
    EXPECT_EQ(updated["title"], "Still Gone");
    // With no file to rename, the path stays as it was. Deriving a new one from the title would
    // make the row name a file that never existed.
    EXPECT_EQ(updated["filePath"], created["filePath"]);
    // A missing file is answered with empty content, not with an error.
    EXPECT_EQ(updated["content"], "");
}

TEST_F(DocumentCommandsTest, UpdateRefusals)
{
    const auto created = create("Doc", "body");
    const std::string id = created["id"];
    // An empty input is valid as an argument, so it is the command itself that refuses it.
    EXPECT_EQ(refusal("update_document", {{"id", id}, {"input", nlohmann::json::object()}}), "No fields to update");
    // For an unknown id the database's own message reaches the caller, the same text get_document
    // gives for a deleted document.
    EXPECT_EQ(refusal("update_document", {{"id", "doc_000000000000"}, {"input", {{"title", "x"}}}}),
              "Query returned no rows");
    // A wrong type is refused while the arguments are read, with the offending value in the text.
    EXPECT_EQ(refusal("update_document", {{"id", id}, {"input", {{"title", 5}}}}),
              "invalid args `input` for command `update_document`: invalid type: integer `5`, expected a string");

    // A row whose file lies outside every root and was never opened: the guard refuses, and
    // nothing changes.
    const fs::path outside = make_folder("outside") / "foreign.md";
    home.write("workspace/outside/foreign.md", "foreign text");
    exec("INSERT INTO document_index (id, file_path, file_name, file_hash, file_size, file_modified_at, title, "
         "word_count, index_status, created_at, updated_at) VALUES ('doc_0000000000ff', '" + outside.string() +
         "', 'foreign.md', 'h', 1, 't', 'Foreign', 2, 'indexed', 'c', 'u')");
    EXPECT_EQ(refusal("update_document", {{"id", "doc_0000000000ff"}, {"input", {{"content", "mine now"}}}}),
              kWriteRefusal);
    EXPECT_EQ(read_text(outside), "foreign text");
    // A summary never reaches the file, as the test above shows, yet the guard is asked here too.
    // The check thus covers the whole update, and the row stays as it was.
    EXPECT_EQ(refusal("update_document", {{"id", "doc_0000000000ff"}, {"input", {{"summary", "s"}}}}), kWriteRefusal);
    EXPECT_EQ(row_value("summary", "doc_0000000000ff"), "NULL");
}

TEST_F(DocumentCommandsTest, DeleteMovesTheFileToTheTrashAndThenClearsTheIndexData)
{
    const auto created = create("Doomed", "body");
    const std::string id = created["id"];
    const fs::path file = created["filePath"].get<std::string>();
    // Gives the document rows in two dependent tables, so that the counts further down prove they
    // are cleared together with the index row.
    exec("INSERT INTO chunks (document_id, chunk_index, content, content_hash) VALUES ('" + id + "', 0, 'body', 'h')");
    exec("INSERT INTO chat_messages (id, document_id, role, content) VALUES ('m1', '" + id + "', 'user', 'hi')");

    EXPECT_TRUE(answer("delete_document", {{"id", id}}).is_null());
    EXPECT_FALSE(fs::exists(file));
    // In the trash, with the record from which the desktop restores it.
    const fs::path trash = trash_folder();
    // The trash folder is shared by the whole test program and may hold files of other tests, so
    // the entry is looked up by its original path and not by counting entries.
    bool found = false;
    for (const auto& info : fs::directory_iterator(trash / "info")) {
        const std::string record = read_text(info.path());
        // The newline ends the match at the full path, so a longer path with the same beginning
        // does not count. The trash format percent-encodes special characters, so this plain
        // comparison needs a path without any.
        if (record.find("Path=" + file.string() + "\n") == std::string::npos)
            continue;
        found = true;
        // A record info/NAME.trashinfo belongs to the file files/NAME. stem() removes only the
        // last extension: "plan.md.trashinfo" gives "plan.md".
        const fs::path kept = trash / "files" / info.path().stem();
        EXPECT_THAT(read_text(kept), ::testing::EndsWith("\n\nbody"));
    }
    EXPECT_TRUE(found);
    // This test creates one document at a time, so the whole tables must be empty, not only the
    // rows with its id.
    EXPECT_EQ(count("SELECT COUNT(*) FROM document_index"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM chunks"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM chat_messages"), 0);
    EXPECT_EQ(refusal("get_document", {{"id", id}}), "Query returned no rows");

    // A document whose file is already gone loses its index data all the same.
    const auto second = create("Doomed", "again");
    // With the file gone there is nothing to move to the trash; that must not stop the command, or
    // the row could never be removed.
    fs::remove(second["filePath"].get<std::string>());
    EXPECT_TRUE(answer("delete_document", {{"id", second["id"]}}).is_null());
    EXPECT_EQ(count("SELECT COUNT(*) FROM document_index"), 0);
}

TEST_F(DocumentCommandsTest, DeleteOfAFileTheGuardRefusesDeletesNothing)
{
    const fs::path outside = make_folder("outside") / "kept.md";
    home.write("workspace/outside/kept.md", "keep me");
    exec("INSERT INTO document_index (id, file_path, file_name, file_hash, file_size, file_modified_at, title, "
         "word_count, index_status, created_at, updated_at) VALUES ('doc_0000000000aa', '" + outside.string() +
         "', 'kept.md', 'h', 1, 't', 'Kept', 2, 'indexed', 'c', 'u')");
    // Moving a file to the trash counts as a write, so it passes the same guard as an update and
    // gives the same refusal.
    EXPECT_EQ(refusal("delete_document", {{"id", "doc_0000000000aa"}}), kWriteRefusal);
    EXPECT_EQ(read_text(outside), "keep me");
    // The index data is cleared only after the file has gone, so a refused file keeps its row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM document_index"), 1);
}

TEST_F(DocumentCommandsTest, ListAnswersEveryRowNewestFirstWithoutContent)
{
    EXPECT_EQ(answer("list_documents"), nlohmann::json::array());
    const std::string first = create("First", "one")["id"];
    const std::string second = create("Second", "two")["id"];
    // Moves the second document far into the past. Without this, the order would hang on two
    // nearly equal times; now the document created first must be listed first, which insertion
    // order reversed would get wrong.
    exec("UPDATE document_index SET updated_at = '2020-01-01T00:00:00+00:00' WHERE id = '" + second + "'");
    // A row the record cannot hold is left out rather than failing the listing.
    exec("INSERT INTO document_index (id, file_path, file_name, file_hash, file_size, file_modified_at, title, "
         "word_count, index_status, created_at, updated_at) VALUES ('doc_broken', '/x.md', 'x.md', 'h', 1, 't', "
         "'X', 0, NULL, 'c', 'u')");
    const auto listed = answer("list_documents");
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0]["id"], first);
    EXPECT_EQ(listed[1]["id"], second);
    // The document has a body on disk, but the listing leaves `content` empty; the text has to be
    // fetched with get_document.
    EXPECT_EQ(listed[0]["content"], "");
}

TEST_F(DocumentCommandsTest, DiscardWipesOnlyEphemeralDocuments)
{
    const std::string inside = create("Inside", "text")["id"];
    const fs::path outside_file = make_folder("outside") / "opened.md";
    home.write("workspace/outside/opened.md", "opened");
    for (const auto& [id, path] : std::vector<std::pair<std::string, std::string>>{
             {"doc_00000000000v", "virtual://1700000000-1"}, {"doc_00000000000o", outside_file.string()}}) {
        exec("INSERT INTO document_index (id, file_path, file_name, file_hash, file_size, file_modified_at, title, "
             "word_count, index_status, created_at, updated_at) VALUES ('" + id + "', '" + path +
             "', 'n', 'h', 1, 't', 'T', 0, 'indexed', 'c', 'u')");
        exec("INSERT INTO chunks (document_id, chunk_index, content, content_hash) VALUES ('" + id + "', 0, 'x', 'h')");
    }

    // With unreadable settings, only the draft goes.
    home.write("data/settings.yaml", "workspaces: [unclosed\n");
    LogCapture logs;
    // `documentId` may be the path stored in the row, as in these two calls, or the row's id, as
    // in the calls further down.
    EXPECT_TRUE(answer("discard_ephemeral_document", {{"documentId", "virtual://1700000000-1"}}).is_null());
    // The call succeeds although the row is kept: without readable settings the command cannot
    // tell whether this file lies inside a root, so it keeps the index data.
    EXPECT_TRUE(answer("discard_ephemeral_document", {{"documentId", outside_file.string()}}).is_null());
    EXPECT_TRUE(logs.contains("[Documents] discard: user config unreadable \u2014 treating disk docs as protected: "));
    // ORDER BY makes the result stable: eleven zeros put the handmade id ahead of the generated
    // one.
    EXPECT_THAT(column("SELECT id FROM document_index ORDER BY id"), ElementsAre("doc_00000000000o", inside));
    EXPECT_EQ(count("SELECT COUNT(*) FROM chunks WHERE document_id = 'doc_00000000000v'"), 0);

    // With the roots known, a file outside every root goes; one inside stays, and its file too.
    write_roots({root});
    EXPECT_TRUE(answer("discard_ephemeral_document", {{"documentId", "doc_00000000000o"}}).is_null());
    EXPECT_TRUE(answer("discard_ephemeral_document", {{"documentId", inside}}).is_null());
    // An unknown document is accepted silently, so discarding the same one twice does no harm.
    EXPECT_TRUE(answer("discard_ephemeral_document", {{"documentId", "no-such-document"}}).is_null());
    EXPECT_THAT(column("SELECT id FROM document_index"), ElementsAre(inside));
    // Only the index data of the outside file was dropped. The discard never deletes the file
    // itself, unlike delete_document.
    EXPECT_TRUE(fs::exists(outside_file));
    // A null is refused as a wrong type, while an unknown text, as above, is simply ignored.
    EXPECT_EQ(refusal("discard_ephemeral_document", {{"documentId", nullptr}}),
              "invalid args `documentId` for command `discard_ephemeral_document`: invalid type: null, expected a string");
}

TEST_F(DocumentCommandsTest, DetailsAreReadAndWrittenThroughTheDispatcher)
{
    const fs::path file = create("Details", "details body")["filePath"].get<std::string>();
    // The details commands find the document by its file path, not by its id.
    const auto details = answer("get_document_details", {{"path", file.string()}});
    EXPECT_EQ(details["title"], "Details");
    EXPECT_TRUE(details["memory"].is_null());

    const auto path = answer("update_document_details",
                             {{"path", file.string()},
                              {"updates", {{"summary", "Now summarised"}, {"tags", {"A", "b"}}, {"color", "red"}}}});
    // The update answers the path of the file rather than the new details, so the test has to read
    // them again.
    EXPECT_EQ(path, file.string());
    const auto reread = answer("get_document_details", {{"path", file.string()}});
    EXPECT_EQ(reread["summary"], "Now summarised");
    // Tags come back in lower case and in the order sent: "A", "b" gives "a", "b".
    EXPECT_EQ(reread["tags"], nlohmann::json({"a", "b"}));
    // The details live in the front matter, so rewriting them must leave the body in place.
    EXPECT_THAT(read_text(file), HasSubstr("details body"));

    // Tags must be a list. Only the beginning of the message is compared, so the wording after the
    // found type is left open.
    EXPECT_THAT(refusal("update_document_details", {{"path", file.string()}, {"updates", {{"tags", "one"}}}}),
                StartsWith("invalid args `updates` for command `update_document_details`: invalid type: string"));
}

} // namespace
} // namespace ostrel::testing
