// The commands as the whole program runs them: start-up, the dispatcher and one command.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::testing {
namespace {

// Runs the built program as a child process, one `invoke` per command, with a temporary home
// folder that holds the settings and the workspace. Each call is a new process, so a later command
// knows of an earlier one only through what was stored in between. The settings must therefore be
// on disk before the first call. Exit codes are asserted before the output is parsed, so a failed
// command shows its error text instead of a JSON exception.
TEST(FileFirstProgram, IndexesAndSynchronisesAWorkspace)
{
    TempDir home;
    const std::filesystem::path workspace = home / "ws";
    std::filesystem::create_directories(workspace);
    std::filesystem::create_directories(home / "data");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a child process reads it.
    std::ofstream(home / "data" / "settings.yaml")
        << "workspaces:\n  roots:\n    - path: \"" << workspace.string() << "\"\n      indexing: false\n";
    const std::string note = home.write("ws/note.md", "A note.\n").string();

    ProcessResult synced = invoke(home.path().string(), "sync_document_index", nlohmann::json::object());
    ASSERT_EQ(synced.exit_code, 0) << synced.err;
    EXPECT_EQ(nlohmann::json::parse(synced.out)["newFiles"], nlohmann::json({note}));

    // The note has no id, so this call writes one into the file itself, which the search in the
    // note's text confirms further down.
    ProcessResult indexed = invoke(home.path().string(), "index_file", {{"filePath", note}, {"mintIfMissing", true}});
    ASSERT_EQ(indexed.exit_code, 0) << indexed.err;
    const auto row = nlohmann::json::parse(indexed.out);
    EXPECT_EQ(row["filePath"], note);
    EXPECT_NE(read_text(note).find(row["id"].get<std::string>()), std::string::npos);

    // Minting changed the note's bytes after the first sync. The empty lists show that the row
    // describes the file as it is after that write; a hash taken before it would put the note in
    // `changedFiles`.
    ProcessResult again = invoke(home.path().string(), "sync_document_index", nlohmann::json::object());
    ASSERT_EQ(again.exit_code, 0) << again.err;
    EXPECT_EQ(nlohmann::json::parse(again.out),
              nlohmann::json({{"newFiles", nlohmann::json::array()},
                              {"changedFiles", nlohmann::json::array()},
                              {"deletedFiles", nlohmann::json::array()}}));

    // The flag is required even though the note carries an id by now. The refusal gives exit code
    // 1 and names the missing key on the error stream.
    ProcessResult refused = invoke(home.path().string(), "index_file", {{"filePath", note}});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.err.find("mintIfMissing"), std::string::npos) << refused.err;
}

// A document the system writes itself must not come back as changed or new from the next
// comparison of the index with the disk.
TEST(FileFirstProgram, ACreatedDocumentIsNotReportedByTheNextSync)
{
    TempDir home;
    const std::filesystem::path workspace = home / "ws";
    std::filesystem::create_directories(workspace);
    std::filesystem::create_directories(home / "data");
    std::ofstream(home / "data" / "settings.yaml")
        << "workspaces:\n  roots:\n    - path: \"" << workspace.string() << "\"\n      indexing: false\n";

    ProcessResult created = invoke(home.path().string(), "create_document",
                                   {{"input", {{"title", "Plan"}, {"content", "# Plan\n\nFirst step.\n"},
                                               {"rootPath", workspace.string()}}}});
    ASSERT_EQ(created.exit_code, 0) << created.err;
    // The program picks the file name, so the path is taken from its answer and not assumed.
    const auto path = nlohmann::json::parse(created.out)["filePath"].get<std::string>();
    EXPECT_TRUE(std::filesystem::exists(path)) << path;

    ProcessResult synced = invoke(home.path().string(), "sync_document_index", nlohmann::json::object());
    ASSERT_EQ(synced.exit_code, 0) << synced.err;
    // An empty `newFiles` shows that creation stored a row for the path, and an empty
    // `changedFiles` that the stored hash fits the bytes written.
    EXPECT_EQ(nlohmann::json::parse(synced.out),
              nlohmann::json({{"newFiles", nlohmann::json::array()},
                              {"changedFiles", nlohmann::json::array()},
                              {"deletedFiles", nlohmann::json::array()}}));
}

// Two roots written differently that name one folder are one root: a sync lists each of its files
// once. Relative roots are anchored at the home folder.
TEST(FileFirstProgram, TwoRootsNamingOneFolderListEachFileOnce)
{
    struct Case {
        const char* name;
        std::vector<std::string> roots; // "<home>" stands for the home folder
    };
    const Case cases[] = {
        {"relative and absolute", {"ws", "<home>/ws"}},
        {"absolute and relative", {"<home>/ws", "./ws"}},
        {"with a trailing separator", {"<home>/ws/", "<home>/ws"}},
        {"through a link", {"<home>/link", "<home>/ws"}},
        {"one written twice", {"<home>/ws", "<home>/ws"}},
    };
    for (const Case& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        // Each case gets a home of its own, so no index from an earlier case can hide files from
        // `newFiles`.
        TempDir home;
        std::filesystem::create_directories(home / "ws" / "sub");
        // The link gives the same folder a second path that differs in its text, so comparing root
        // strings alone would not find the duplicate.
        std::filesystem::create_directory_symlink(home / "ws", home / "link");
        std::filesystem::create_directories(home / "data");
        std::string settings = "workspaces:\n  roots:\n";
        // `root` is a copy, so filling in the home folder leaves the case table as it is.
        for (std::string root : test_case.roots) {
            if (root.starts_with("<home>"))
                root = home.path().string() + root.substr(6);
            settings += "    - path: \"" + root + "\"\n      indexing: false\n";
        }
        std::ofstream(home / "data" / "settings.yaml") << settings;
        home.write("ws/note.md", "A note.\n");
        home.write("ws/sub/other.md", "Another.\n");

        // `HOME` is set for the child as well, so relative roots lead to this temporary folder and
        // not to that of whoever runs the tests.
        ProcessResult synced = invoke(home.path().string(), "sync_document_index", nlohmann::json::object(),
                                      {{"HOME", home.path().string()}});
        ASSERT_EQ(synced.exit_code, 0) << synced.err;
        const auto listed = nlohmann::json::parse(synced.out)["newFiles"];
        // The workspace holds two files, one of them in a subfolder. Scanning the folder once per
        // root would list four.
        EXPECT_EQ(listed.size(), 2u) << listed.dump();
    }
}

} // namespace
} // namespace ostrel::testing
