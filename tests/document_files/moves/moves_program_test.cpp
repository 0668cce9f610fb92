// The commands through the whole program (`ostrel invoke`): start-up registers the services they
// need and binds them, the trash lands in the XDG_DATA_HOME the program is given, and the reveal
// launcher named by OSTREL_REVEAL_PROGRAM is started.

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "database/database.hpp"
#include "database/vector_extension.hpp"
#include "document_files/moves/moves_test_support.hpp"
#include "settings/settings_store.hpp"
#include "support/child_process.hpp"

namespace ostrel::testing {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh home folder. The constructor saves settings that list <home>/work as the
// workspace root before the program runs, and run() hands over the env map as it stands at that
// moment, so a test may extend it first.
class MovesProgramTest : public ::testing::Test {
protected:
    MovesProgramTest() : root(home / "work")
    {
        fs::create_directories(root);
        fs::create_directories(home / "data");
        UserConfig settings = default_user_config();
        settings.workspaces.roots.push_back({fs::canonical(root).string(), false});
        EXPECT_TRUE(save_user_config(new_app_config(home / "data"), settings));
        env = {{"HOME", home.path().string()}, {"XDG_DATA_HOME", (home / "xdg").string()}};
    }

    ProcessResult run(const std::string& command, const nlohmann::json& args)
    {
        return invoke(home.path().string(), command, args, env);
    }

    TempDir home;
    // Declared after home because the constructor builds root from home, and members are
    // initialised in declaration order.
    fs::path root;
    std::map<std::string, std::string> env;
};

TEST_F(MovesProgramTest, RenameAndTrashKeepTheIndexInStep)
{
    write_file(root / "a.md", "A");
    {
        // The test process writes the row itself, with the vector extension registered before the
        // database is opened. The inner block drops this process's lock and database handle before
        // the program opens the same file.
        ASSERT_TRUE(register_vector_extension());
        auto db = open_database(home / "data" / "ostrel.db");
        ASSERT_TRUE(db) << db.error().message();
        auto locked = (*db)->lock();
        ASSERT_TRUE(locked->execute_batch(
            "INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title) VALUES "
            "('doc_aaaaaaaaaaaa', '" + (root / "a.md").string() + "', 'a.md', 'h', 'now', 'a.md')"));
    }
    auto renamed = run("rename_file", {{"from", (root / "a.md").string()}, {"to", (root / "b.md").string()}});
    ASSERT_EQ(renamed.exit_code, 0) << renamed.err;
    EXPECT_EQ(renamed.out, "null\n");

    auto trashed = run("move_to_trash", {{"path", (root / "b.md").string()}});
    ASSERT_EQ(trashed.exit_code, 0) << trashed.err;
    EXPECT_FALSE(fs::exists(root / "b.md"));
    // XDG_DATA_HOME is <home>/xdg here, so the trashed file has to turn up below that folder with
    // its bytes unchanged.
    EXPECT_EQ(read_text(home / "xdg" / "Trash" / "files" / "b.md"), "A");

    auto db = open_database(home / "data" / "ostrel.db");
    ASSERT_TRUE(db);
    auto locked = (*db)->lock();
    // A failed query becomes -1, which can't pass for the expected count of 0.
    EXPECT_EQ(locked->query_int64("SELECT COUNT(*) FROM document_index").value_or(-1), 0);
}

TEST_F(MovesProgramTest, RevealStartsTheConfiguredLauncher)
{
    const fs::path record = home / "record.txt";
    const fs::path recorder = home / "recorder.sh";
    // The script writes its arguments, one per line, to record.txt.tmp and then renames that file.
    // record.txt thus appears in one step, and the wait loop below, which tests only for
    // existence, can't lead to reading half a record.
    write_file(recorder, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + record.string() + ".tmp\"\nmv \"" + record.string() +
                             ".tmp\" \"" + record.string() + "\"\n");
    fs::permissions(recorder, fs::perms::owner_all);
    write_file(root / "shown.md", "x");
    env["OSTREL_REVEAL_PROGRAM"] = recorder.string();

    auto shown = run("reveal_in_finder", {{"path", (root / "shown.md").string()}});
    ASSERT_EQ(shown.exit_code, 0) << shown.err;
    // The launcher runs on its own; wait (generously) for its record.
    for (int attempt = 0; attempt < 500 && !fs::exists(record); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The loop gives up after 500 waits of 20 ms, about 10 seconds. One line in the record also
    // shows that the launcher got the path as its single argument.
    EXPECT_EQ(read_text(record), (root / "shown.md").string() + "\n");

    // A value with a URL scheme is refused with exit code 1, although a launcher is configured.
    auto refused = run("reveal_in_finder", {{"path", "mailto:someone"}});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.err.find("Only a file path can be revealed"), std::string::npos) << refused.err;
}

} // namespace
} // namespace ostrel::testing
