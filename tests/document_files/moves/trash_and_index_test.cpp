// move_to_trash and remove_from_index through the dispatcher. The trash is the real freedesktop
// trash of GIO, in the test program's own XDG_DATA_HOME: an item really arrives in Trash/files,
// and its index rows go only after it did.

#include <gtest/gtest.h>

#include "document_files/moves/moves_test_support.hpp"

namespace ostrel::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The names in the trash that begin with `stem` (the trash numbers a second item of one name).
int trashed_named(const std::string& stem)
{
    int found = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(trash_files_folder(), error))
        if (entry.path().filename().string().starts_with(stem))
            ++found;
    return found;
}

TEST(TrashTest, AFileGoesToTheTrashAndThenItsRowAndChunks)
{
    MovesApp app;
    const fs::path file = app.root() / "trash-me-file.md";
    write_file(file, "Bye");
    app.add_row("doc_aaaaaaaaaaaa", file.string(), std::nullopt, 3);
    const int before = trashed_named("trash-me-file");

    auto answer = app.call("move_to_trash", {{"path", file.string()}});
    ASSERT_TRUE(answer.ok) << answer.value;
    EXPECT_EQ(answer.value, json());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(trashed_named("trash-me-file"), before + 1);
    EXPECT_FALSE(app.row("doc_aaaaaaaaaaaa"));
    EXPECT_EQ(app.count("SELECT COUNT(*) FROM chunks WHERE document_id = 'doc_aaaaaaaaaaaa'"), 0);
}

TEST(TrashTest, AFolderTakesTheRowsInsideWithIt)
{
    MovesApp app;
    write_file(app.root() / "trash-me-folder" / "a.md", "A");
    write_file(app.root() / "trash-me-folder2" / "b.md", "B");
    app.add_row("doc_aaaaaaaaaaaa", app.root_text("trash-me-folder/a.md"));
    app.add_row("doc_bbbbbbbbbbbb", app.root_text("trash-me-folder2/b.md"));

    auto answer = app.call("move_to_trash", {{"path", app.root_text("trash-me-folder")}});
    ASSERT_TRUE(answer.ok) << answer.value;
    EXPECT_FALSE(fs::exists(app.root() / "trash-me-folder"));
    EXPECT_GE(trashed_named("trash-me-folder"), 1);
    EXPECT_FALSE(app.row("doc_aaaaaaaaaaaa"));
    EXPECT_TRUE(app.row("doc_bbbbbbbbbbbb"));
}

TEST(TrashTest, AFailedTrashKeepsTheFileAndItsRow)
{
    MovesApp app;
    const fs::path file = app.root() / "kept.md";
    write_file(file, "Still here");
    app.add_row("doc_aaaaaaaaaaaa", file.string(), std::nullopt, 1);
    // A plain file where the trash folder belongs: GIO can neither find nor make the trash.
    const fs::path trash = trash_home() / "Trash";
    const fs::path parked = trash_home() / "Trash.parked";
    std::error_code ignored;
    fs::rename(trash, parked, ignored);
    write_file(trash, "not a folder");

    auto answer = app.call("move_to_trash", {{"path", file.string()}});
    fs::remove(trash);
    fs::rename(parked, trash, ignored);

    EXPECT_FALSE(answer.ok);
    EXPECT_FALSE(answer.refusal().empty());
    EXPECT_EQ(read_text(file), "Still here");
    EXPECT_TRUE(app.row("doc_aaaaaaaaaaaa"));
    EXPECT_EQ(app.count("SELECT COUNT(*) FROM chunks WHERE document_id = 'doc_aaaaaaaaaaaa'"), 1);
}

TEST(TrashTest, APathWithoutARowIsTrashedAndOutsidePathsAreRefused)
{
    MovesApp app;
    const fs::path file = app.root() / "unindexed-trash.txt";
    write_file(file, "x");
    EXPECT_TRUE(app.call("move_to_trash", {{"path", file.string()}}).ok);
    EXPECT_FALSE(fs::exists(file));

    const TempDir outside;
    const fs::path foreign = outside.path() / "foreign.md";
    write_file(foreign, "x");
    auto refused = app.call("move_to_trash", {{"path", foreign.string()}});
    EXPECT_EQ(refused.refusal(),
              "Refusing to write to a path outside the workspace or a file you opened. To keep your changes, use Save As.");
    EXPECT_TRUE(fs::exists(foreign));
    auto own = app.call("move_to_trash", {{"path", (app.data_dir() / "ostrel.db").string()}});
    EXPECT_FALSE(own.ok);
    EXPECT_TRUE(fs::exists(app.data_dir() / "ostrel.db"));
}

TEST(RemoveFromIndexTest, ForgetsTheRowAndLeavesTheDiskAlone)
{
    MovesApp app;
    const fs::path file = app.root() / "a.md";
    write_file(file, "A");
    app.add_row("doc_aaaaaaaaaaaa", file.string(), std::nullopt, 2);
    app.add_row("doc_bbbbbbbbbbbb", app.root_text("A.md"));

    auto answer = app.call("remove_from_index", {{"filePath", file.string()}});
    ASSERT_TRUE(answer.ok) << answer.value;
    EXPECT_EQ(answer.value, json());
    EXPECT_FALSE(app.row("doc_aaaaaaaaaaaa"));
    EXPECT_EQ(app.count("SELECT COUNT(*) FROM chunks"), 0);
    EXPECT_TRUE(app.row("doc_bbbbbbbbbbbb")) << "only the exact path";
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(app.call("remove_from_index", {{"filePath", file.string()}}).ok) << "a path without a row";
}

} // namespace
} // namespace ostrel::testing
