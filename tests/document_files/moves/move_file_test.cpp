// move_file through the dispatcher: the file lands at the complete new path (folders created,
// across file systems too), its row gets the new path, file name, title and the category of its
// new folder, and nothing at the target is ever replaced.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "document_files/moves/moves_test_support.hpp"

namespace ostrel::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

TEST(MoveFileTest, TheCategoryIsTheNewFolderBelowItsRoot)
{
    MovesApp app;
    const TempDir outside;
    // The folder becomes writable but not a root, which gives the third case its missing category.
    app.guard().grant_folder(outside.path());
    struct Case {
        fs::path to;
        // Empty text and no value differ: "" means directly in a root, "a/b" gives the folders
        // below it, and nullopt means that the file lies below no root.
        std::optional<std::string> category;
    };
    const Case cases[] = {
        {app.root() / "Top.md", ""},
        {app.root() / "a" / "b" / "Deep.md", "a/b"},
        {outside.path() / "new" / "Outside.md", std::nullopt},
    };
    int case_idx = 0;
    for (const Case& c : cases) {
        // One digit completes the id, so the ids keep the same length for up to ten cases.
        const std::string id = "doc_00000000000" + std::to_string(case_idx++);
        // The source has the target's file name and a row in "inbox", so a category that is merely
        // left alone fails in every case.
        const fs::path from = app.root() / "inbox" / c.to.filename();
        write_file(from, "---\ntitle: Something else\n---\nBody");
        app.add_row(id, from.string(), "inbox");

        auto answer = app.call("move_file", {{"from", from.string()}, {"to", c.to.string()}});
        ASSERT_TRUE(answer.ok) << c.to << ": " << answer.value;
        // A default json is null: the command reports success without a value.
        EXPECT_EQ(answer.value, json());
        EXPECT_FALSE(fs::exists(from));
        EXPECT_EQ(read_text(c.to), "---\ntitle: Something else\n---\nBody");
        auto row = app.row(id);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->file_path, c.to.string());
        EXPECT_EQ(row->file_name, c.to.filename().string());
        // The title becomes the file name even though the front matter holds another title, so the
        // move does not take it from the content.
        EXPECT_EQ(row->title, c.to.filename().string());
        EXPECT_EQ(row->category, c.category) << c.to;
    }
}

TEST(MoveFileTest, AnExistingTargetIsNeverReplaced)
{
    MovesApp app;
    write_file(app.root() / "a.md", "A");
    write_file(app.root() / "sub" / "a.md", "other");
    app.add_row("doc_aaaaaaaaaaaa", app.root_text("a.md"));
    auto answer = app.call("move_file", {{"from", app.root_text("a.md")}, {"to", app.root_text("sub/a.md")}});
    EXPECT_EQ(answer.refusal(), "Target file already exists");
    EXPECT_EQ(read_text(app.root() / "a.md"), "A");
    EXPECT_EQ(read_text(app.root() / "sub" / "a.md"), "other");
    // The row must keep the old path too. Otherwise the index would point at the other file, which
    // has the same name.
    EXPECT_EQ(app.row("doc_aaaaaaaaaaaa")->file_path, app.root_text("a.md"));
}

TEST(MoveFileTest, RefusedOutsideTheWorkspace)
{
    MovesApp app;
    const TempDir outside;
    write_file(app.root() / "a.md", "A");
    // The outside folder is not granted here, unlike in the first test, and that alone makes the
    // target forbidden.
    auto answer = app.call("move_file", {{"from", app.root_text("a.md")}, {"to", (outside.path() / "a.md").string()}});
    EXPECT_EQ(answer.refusal(),
              "Refusing to write to a path outside the workspace or a file you opened. To keep your changes, use Save As.");
    EXPECT_TRUE(fs::exists(app.root() / "a.md"));
    EXPECT_FALSE(fs::exists(outside.path() / "a.md"));
}

// /dev/shm is a file system of its own on Linux (tmpfs): a rename cannot cross into it.
TEST(MoveFileTest, AcrossFileSystemsTheFileIsCopiedThenRemoved)
{
    struct stat shm {}, tmp {};
    // The device numbers are compared only if both stat calls succeeded. With one shared file
    // system the rename would work and the copy would go untested.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(fs::temp_directory_path().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev)
        GTEST_SKIP() << "no second file system here";
    MovesApp app;
    std::string pattern = "/dev/shm/ostrel-moves-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern.data()));
    const fs::path other_root(pattern);
    // The second folder must be a root and not just granted, since the row's category "moved" is
    // worked out from the root above it.
    app.set_roots({app.root(), other_root});
    const fs::path from = app.root() / "a.md";
    write_file(from, "Across");
    // Two days back is far enough that a copy stamped with the current time cannot pass the later
    // check.
    fs::last_write_time(from, fs::file_time_type::clock::now() - std::chrono::hours(48));
    // Read back from the disk instead of keeping the computed value, because a file system may
    // store times more coarsely than the clock gives them.
    const auto written = fs::last_write_time(from);
    app.add_row("doc_aaaaaaaaaaaa", from.string());

    const fs::path to = other_root / "moved" / "a.md";
    auto answer = app.call("move_file", {{"from", from.string()}, {"to", to.string()}});
    EXPECT_TRUE(answer.ok) << answer.value;
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(read_text(to), "Across");
    EXPECT_EQ(fs::last_write_time(to), written) << "a moved file keeps its modification time";
    // The row is updated after a copy just as after a rename: the folder between the new root and
    // the file becomes the category.
    EXPECT_EQ(app.row("doc_aaaaaaaaaaaa")->category, "moved");
    fs::remove_all(other_root);
}

} // namespace
} // namespace ostrel::testing
