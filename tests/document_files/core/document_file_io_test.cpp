// Reading, saving and probing files through the dispatcher, and saves that a crash or a full disk
// interrupts.

#include <csignal>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "document_files/core/document_file_io.hpp"
#include "document_files/core/file_first_app.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::testing {
namespace {

using nlohmann::json;

// Most tests send commands by name with JSON arguments through FileFirstApp, then check both the
// reply and what is on disk. Whether a save is allowed depends on the current roots and on earlier
// reads, so the order of setup, read and save is part of each case. The last two tests instead
// call save_document_file in a forked child, hear from it through a pipe and inspect the file once
// the child has ended.
const std::string kWriteRefusal =
    "Refusing to write to a path outside the workspace or a file you opened. To keep your changes, use Save As.";

// GoogleTest builds a new fixture for each test, so roots and remembered reads do not carry over
// from one test to the next.
class DocumentFileIo : public ::testing::Test {
protected:
    FileFirstApp app;
};

// Sorted because directory iteration has no fixed order. Comparing the full list also reveals any
// temporary file that a save left behind.
std::vector<std::string> folder_names(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(DocumentFileIo, AFileOutsideTheWorkspaceCanBeReadButNotSaved)
{
    TempDir outside;
    const std::filesystem::path path = outside.write("letter.md", "Dear reader,\r\n");
    EXPECT_EQ(app.answer("read_document_file", {{"filePath", path.string()}}), "Dear reader,\r\n");
    // The read just above gives no right to write, since the file was not inside a root when it
    // was read.
    EXPECT_EQ(app.refusal("save_document_file", {{"filePath", path.string()}, {"content", "changed"}}), kWriteRefusal);
    EXPECT_EQ(read_text(path), "Dear reader,\r\n");
}

TEST_F(DocumentFileIo, AReadInsideARootKeepsTheFileWritableAfterTheRootGoes)
{
    app.use_workspace_root();
    const std::string path = app.write_doc("kept.md", "old\n");
    app.answer("read_document_file", {{"filePath", path}});
    // The read has to come before this: it happened while the root was in place, and that is what
    // keeps the file writable now.
    app.set_roots({});
    EXPECT_TRUE(app.answer("save_document_file", {{"filePath", path}, {"content", "new\n"}}).is_null());
    EXPECT_EQ(read_text(path), "new\n");
    // A file never read stays refused once its root is gone.
    const std::string other = app.write_doc("other.md", "other\n");
    EXPECT_EQ(app.refusal("save_document_file", {{"filePath", other}, {"content", "x"}}), kWriteRefusal);
}

TEST_F(DocumentFileIo, TheSystemsOwnFilesAreNeverRead)
{
    app.use_workspace_root();
    // The data folder inside a root does not make its files readable or writable.
    app.set_roots({{app.home(), false}});
    const std::string settings = app.config().settings_path().string();
    // SQLite's write-ahead log beside the database. It is refused by its path, before any attempt
    // to open it, or the answer would be a missing-file error.
    const std::string wal = (app.data_dir() / "ostrel.db-wal").string(); // need not exist
    const std::string own = "This file belongs to Ostrel and can't be opened as a document.";
    EXPECT_EQ(app.refusal("read_document_file", {{"filePath", settings}}), own);
    EXPECT_EQ(app.refusal("read_document_file", {{"filePath", wal}}), own);
    const std::string database = app.config().database_path().string();
    EXPECT_EQ(app.refusal("read_binary_file", {{"filePath", database}}),
              "Refusing to read a file that the application keeps for itself.");
    EXPECT_EQ(app.refusal("parse_document_file", {{"filePath", settings}}),
              "Refusing to read a file that the application keeps for itself.");
    // A save gives the general write refusal, even though the file lies inside a root.
    EXPECT_EQ(app.refusal("save_document_file", {{"filePath", settings}, {"content", "x"}}), kWriteRefusal);
}

TEST_F(DocumentFileIo, TextThatIsNotUtf8IsRefusedByEachReaderInItsOwnWords)
{
    // The byte 0xE9 opens a three-byte sequence in UTF-8, so a line end right after it is invalid.
    const std::string path = app.write_doc("latin1.md", "caf\xe9\n");
    EXPECT_EQ(app.refusal("read_document_file", {{"filePath", path}}), "This file is not a text document.");
    EXPECT_EQ(app.refusal("parse_document_file", {{"filePath", path}}), "stream did not contain valid UTF-8");
    EXPECT_EQ(app.refusal("read_document_file", {{"filePath", app.doc_path("missing.md")}}),
              "No such file or directory (os error 2)");
    EXPECT_EQ(app.refusal("read_document_file", {{"filePath", app.workspace().string()}}),
              "Is a directory (os error 21)");
}

TEST_F(DocumentFileIo, SavesReplaceTheWholeFile)
{
    app.use_workspace_root();
    const std::string path = app.write_doc("doc.md", "a long first version of the text\n");
    ::chmod(path.c_str(), 0640);
    // The new text is shorter than the old one, so a save that overwrote in place without
    // truncating would leave a visible tail.
    app.answer("save_document_file", {{"filePath", path}, {"content", "short\n"}});
    EXPECT_EQ(read_text(path), "short\n");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type and keeps the permission bits. The mode set before the save
    // must survive it, also when the save swaps in a new file.
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    app.answer("save_document_file", {{"filePath", path}, {"content", ""}});
    // Empty content is a valid save that empties the file, not a missing argument.
    EXPECT_EQ(std::filesystem::file_size(path), 0u);

    const std::string created = app.doc_path("created.md");
    app.answer("save_document_file", {{"filePath", created}, {"content", "Grüße\n"}});
    EXPECT_EQ(read_text(created), "Grüße\n");
    EXPECT_EQ(folder_names(app.workspace()), (std::vector<std::string>{"created.md", "doc.md"}));
}

TEST_F(DocumentFileIo, ASaveIntoAMissingFolderFailsAndCreatesNothing)
{
    app.use_workspace_root();
    const std::string path = app.doc_path("no/such/folder/x.md");
    EXPECT_EQ(app.refusal("save_document_file", {{"filePath", path}, {"content", "x"}}),
              "No such file or directory (os error 2)");
    // Checks the topmost missing folder, so a save that made only part of the path would be
    // noticed too.
    EXPECT_FALSE(std::filesystem::exists(app.workspace() / "no"));
}

TEST_F(DocumentFileIo, BinaryFilesRoundTrip)
{
    app.use_workspace_root();
    const std::string path = app.doc_path("image.bin");
    // The values sit at the edges of a byte: 0, the signed limit at 127 and 128, and 255.
    app.answer("save_binary_file", {{"filePath", path}, {"contents", {0, 1, 127, 128, 255}}});
    const json bytes = app.answer("read_binary_file", {{"filePath", path}});
    ASSERT_TRUE(bytes.is_binary());
    EXPECT_EQ(bytes.get_binary(), (std::vector<std::uint8_t>{0, 1, 127, 128, 255}));

    // 256 does not fit in a byte, so the arguments are refused before the file is touched. It
    // keeps its 5 bytes; writing just the valid 1 would have left a single byte.
    const std::string refusal = app.refusal("save_binary_file", {{"filePath", path}, {"contents", {1, 256}}});
    EXPECT_TRUE(refusal.starts_with("invalid args `contents` for command `save_binary_file`")) << refusal;
    EXPECT_EQ(std::filesystem::file_size(path), 5u);
}

TEST_F(DocumentFileIo, ProbesNeverFail)
{
    const std::string file = app.write_doc("f.md", "x");
    const std::string folder = app.workspace().string();
    const std::string missing = app.doc_path("missing");
    EXPECT_EQ(app.answer("check_paths_are_directories", {{"paths", json::array()}}), json::array());
    // One answer per path, in the order sent; a missing path gives false instead of failing the
    // whole call.
    EXPECT_EQ(app.answer("check_paths_are_directories", {{"paths", {missing, file, folder}}}), json({false, false, true}));
    EXPECT_EQ(app.answer("file_exists", {{"filePath", folder}}), true);
    EXPECT_EQ(app.answer("file_exists", {{"filePath", missing}}), false);
}

TEST_F(DocumentFileIo, FileInfoDescribesThePathAsSent)
{
    const std::string path = app.write_doc("info.md", "12345");
    // The row is there to show that it makes no difference: isIndexed is still false below.
    app.insert_row("doc_0123456789ab", path);
    const json entry = app.answer("get_file_info", {{"path", path}});
    EXPECT_EQ(entry["path"], path);
    EXPECT_EQ(entry["name"], "info.md");
    EXPECT_EQ(entry["size"], 5);
    EXPECT_TRUE(entry["modifiedAt"].get<std::string>().ends_with("+00:00"));
    EXPECT_EQ(entry["isIndexed"], false);
    // The root path has no last component to use as a name, so a fixed word takes its place.
    EXPECT_EQ(app.answer("get_file_info", {{"path", "/"}})["name"], "unknown");
    EXPECT_EQ(app.refusal("get_file_info", {{"path", app.doc_path("gone.md")}}), "No such file or directory (os error 2)");
}

TEST_F(DocumentFileIo, ParsingGivesTheDocumentRecord)
{
    const json parsed = app.answer("parse_document_content",
                                   {{"content", "---\nid: doc_0123456789ab\ntags: []\n---\n# Head\n\nSome words here.\n"}});
    EXPECT_EQ(parsed["frontmatter"]["id"], "doc_0123456789ab");
    // An empty list is reported as null, not as an empty array.
    EXPECT_TRUE(parsed["frontmatter"]["tags"].is_null());
    // The input has no status, so this is the default.
    EXPECT_EQ(parsed["frontmatter"]["status"], "active");
    // Words are split at white space and the heading mark counts as one: "#", "Head", "Some",
    // "words", "here." make 5.
    EXPECT_EQ(parsed["wordCount"], 5);
    EXPECT_EQ(parsed["rawContent"], "# Head\n\nSome words here.");
    EXPECT_EQ(parsed["blocks"], json::parse(R"([{"blockType":"heading","content":"Head","depth":1},
                                                {"blockType":"text","content":"Some words here.","depth":0}])"));
    const std::string path = app.write_doc("p.md", "plain words\n");
    EXPECT_EQ(app.answer("parse_document_file", {{"filePath", path}})["rawContent"], "plain words");
}

// A child process saves two large versions in turn and is killed in the middle of a save: the
// file holds one whole version afterwards, never a mix, a truncation or nothing.
TEST_F(DocumentFileIo, AKilledSaveLeavesAWholeVersion)
{
    app.use_workspace_root();
    const std::string path = app.write_doc("big.md", "the first version\n");
    // At 4 MiB a save takes long enough for the kill to land inside one. Each version repeats a
    // single letter, so any mix or cut differs from both.
    const std::string version_a(4 << 20, 'a');
    const std::string version_b(4 << 20, 'b');
    // The moment of the kill varies from run to run, so several rounds give more chances to hit a
    // critical point.
    for (int round = 0; round < 3; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            // Runs until the parent kills it. Even turns save version_a and odd ones version_b, so
            // each save changes the whole content.
            for (int save_idx = 0;; ++save_idx) {
                // _exit ends the child without running the exit handlers and buffer flushes it
                // inherited from the test process.
                if (!document_files::save_document_file(app.guard(), path, save_idx % 2 ? version_b : version_a))
                    ::_exit(3);
                // Only the first save is announced; after that the file holds a large version and
                // no longer the short starting text.
                if (save_idx == 0 && ::write(ready[1], "s", 1) != 1)
                    ::_exit(4);
            }
        }
        ::close(ready[1]);
        char signal_byte = 0;
        // The parent has closed its own write end, so a child that dies early yields 0 bytes here
        // and fails the test instead of blocking it.
        ASSERT_EQ(::read(ready[0], &signal_byte, 1), 1); // one save done, the next one under way
        ::close(ready[0]);
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        // Waiting first makes sure that the child is gone before the file is read.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself with " << WEXITSTATUS(status);
        const std::string now = read_text(path);
        EXPECT_TRUE(now == version_a || now == version_b) << "round " << round << ": " << now.size() << " bytes";
    }
}

// A save that runs out of space (here: the file size limit of the saving process) is reported,
// and the previous version stays whole.
TEST_F(DocumentFileIo, ASaveThatRunsOutOfSpaceFailsAndKeepsTheOldVersion)
{
    app.use_workspace_root();
    const std::string path = app.write_doc("kept.md", "the version that must survive\n");
    int answer[2];
    ASSERT_EQ(::pipe(answer), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(answer[0]);
        ::signal(SIGXFSZ, SIG_IGN);
        // The limit is set in the child, so the test process keeps its own. The text is 1 << 16 =
        // 65536 bytes, well over 4096, so writing it must fail. SIGXFSZ is ignored beforehand
        // because by default it would kill the child before the error could be returned.
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        auto saved = document_files::save_document_file(app.guard(), path, std::string(1 << 16, 'x'));
        // The child works on a copy of the memory, so its result has to travel back through the
        // pipe as text.
        const std::string message = saved ? "saved" : saved.error().message();
        ::_exit(::write(answer[1], message.data(), message.size()) == static_cast<ssize_t>(message.size()) ? 0 : 1);
    }
    ::close(answer[1]);
    std::string message;
    char buffer[256];
    // Reads until the child's end closes. This needs the parent's own write end closed first, or
    // the loop would never see the end.
    for (ssize_t got; (got = ::read(answer[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<std::size_t>(got));
    ::close(answer[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(message, "File too large (os error 27)");
    EXPECT_EQ(read_text(path), "the version that must survive\n");
    // The partly written new version must not stay behind in the folder.
    EXPECT_EQ(folder_names(app.workspace()), std::vector<std::string>{"kept.md"});
}

} // namespace
} // namespace ostrel::testing
