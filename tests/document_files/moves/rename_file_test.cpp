// rename_file through the dispatcher on a real workspace and database: the file moves, its row
// follows in place, the front matter goes when a document becomes another kind of file, and an
// existing target is never replaced.

#include <gtest/gtest.h>

#include "document_files/moves/moves_test_support.hpp"

namespace ostrel::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kRefusal =
    "Refusing to write to a path outside the workspace or a file you opened. To keep your changes, use Save As.";

TEST(RenameFileTest, RenamesTheFileAndMovesItsRowInPlace)
{
    MovesApp app;
    const fs::path from = app.root() / "notes" / "plan.md";
    write_file(from, "---\nid: doc_aaaaaaaaaaaa\ntitle: Plan\n---\n\nBody\n");
    // add_row stores "old-name.md" and "Front-matter title", so the name and title checks below
    // pass only if the rename rewrote both columns. The category and the two chunks are there to
    // show what it must leave alone.
    app.add_row("doc_aaaaaaaaaaaa", from.string(), "kept-category", 2);

    const fs::path to = app.root() / "notes" / "Plan B.md";
    auto answer = app.call("rename_file", {{"from", from.string()}, {"to", to.string()}});
    ASSERT_TRUE(answer.ok) << answer.value;
    // An empty json is null: the command succeeds without a value.
    EXPECT_EQ(answer.value, json());

    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(read_text(to), "---\nid: doc_aaaaaaaaaaaa\ntitle: Plan\n---\n\nBody\n") << "a rename never edits the content";
    auto row = app.row("doc_aaaaaaaaaaaa");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->file_path, to.string());
    EXPECT_EQ(row->file_name, "Plan B.md");
    EXPECT_EQ(row->title, "Plan B.md") << "the title is the file name, not the front matter's";
    EXPECT_EQ(row->category, "kept-category") << "a rename leaves the category alone";
    EXPECT_EQ(app.count("SELECT COUNT(*) FROM chunks WHERE document_id = 'doc_aaaaaaaaaaaa'"), 2) << "chunks follow the id";
}

TEST(RenameFileTest, FrontMatterGoesOnlyWhenADocumentBecomesAnotherKindOfFile)
{
    struct Case {
        const char* from_name;
        const char* to_name;
        const char* content;
        const char* expected;
    };
    // Only the first two cases lose their front matter. a.md becomes HTML and drops the block
    // together with the blank line after it, leaving "<p>Body</p>"; b.md has no blank line and
    // drops just the block. c.txt and d.MARKDOWN still count as documents, the latter whatever its
    // letter case. e.md has nothing to remove, and f.html wasn't a document before.
    const Case cases[] = {
        {"a.md", "a.html", "---\nid: x\n---\n\n<p>Body</p>\n", "<p>Body</p>\n"},
        {"b.md", "b", "---\nid: x\n---\nBody\n", "Body\n"},
        {"c.md", "c.txt", "---\nid: x\n---\n\nBody\n", "---\nid: x\n---\n\nBody\n"},
        {"d.md", "d.MARKDOWN", "---\nid: x\n---\n\nBody\n", "---\nid: x\n---\n\nBody\n"},
        {"e.md", "e.html", "No front matter\n", "No front matter\n"},
        {"f.html", "f.md", "---\nid: x\n---\nBody\n", "---\nid: x\n---\nBody\n"},
    };
    MovesApp app;
    for (const Case& c : cases) {
        // All cases share one application, so each uses its own file names. A name left over from
        // an earlier case would be refused as a taken target.
        const fs::path from = app.root() / c.from_name;
        const fs::path to = app.root() / c.to_name;
        write_file(from, c.content);
        auto answer = app.call("rename_file", {{"from", from.string()}, {"to", to.string()}});
        ASSERT_TRUE(answer.ok) << c.from_name << ": " << answer.value;
        EXPECT_EQ(read_text(to), c.expected) << c.from_name << " -> " << c.to_name;
    }
}

TEST(RenameFileTest, AnExistingTargetIsNeverReplaced)
{
    MovesApp app;
    const fs::path from = app.root() / "a.md";
    const fs::path taken = app.root() / "b.md";
    write_file(from, "A");
    write_file(taken, "B");
    app.add_row("doc_aaaaaaaaaaaa", from.string());

    // The second target is the source itself. Renaming a file to its own name is refused as well
    // and doesn't count as a success without effect.
    for (const fs::path& to : {taken, from}) {
        auto answer = app.call("rename_file", {{"from", from.string()}, {"to", to.string()}});
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.refusal(), "Target file already exists");
    }
    fs::create_directory(app.root() / "folder");
    // A folder as target counts as taken: the file isn't moved into it, as the shell's mv would
    // do.
    auto onto_folder = app.call("rename_file", {{"from", from.string()}, {"to", app.root_text("folder")}});
    EXPECT_EQ(onto_folder.refusal(), "Target file already exists");

    EXPECT_EQ(read_text(from), "A");
    EXPECT_EQ(read_text(taken), "B");
    EXPECT_EQ(app.row("doc_aaaaaaaaaaaa")->file_path, from.string());
}

TEST(RenameFileTest, RefusalsLeaveDiskAndIndexAlone)
{
    MovesApp app;
    const fs::path from = app.root() / "a.md";
    write_file(from, "A");
    app.add_row("doc_aaaaaaaaaaaa", from.string());
    const TempDir outside;

    // A rename creates no folder, unlike move_file.
    auto no_folder = app.call("rename_file", {{"from", from.string()}, {"to", app.root_text("missing/a.md")}});
    // The system's own error text comes through here, not the guard's refusal, because the target
    // lies inside the root and only its folder is absent.
    EXPECT_EQ(no_folder.refusal(), "No such file or directory (os error 2)");
    EXPECT_FALSE(fs::exists(app.root() / "missing"));

    auto out = app.call("rename_file", {{"from", from.string()}, {"to", (outside.path() / "a.md").string()}});
    EXPECT_EQ(out.refusal(), kRefusal);
    // In this test the root is <home>/work and the data folder lies beside it, so the target is
    // outside the workspace too.
    auto own_file = app.call("rename_file", {{"from", from.string()}, {"to", (app.data_dir() / "settings.yaml").string()}});
    EXPECT_EQ(own_file.refusal(), kRefusal);

    auto missing_key = app.call("rename_file", {{"from", from.string()}});
    EXPECT_FALSE(missing_key.ok);
    // Only the beginning is compared: it names the missing key and the command, and the wording
    // after it is left open.
    EXPECT_TRUE(missing_key.refusal().starts_with("invalid args `to` for command `rename_file`")) << missing_key.value;

    EXPECT_EQ(read_text(from), "A");
    EXPECT_EQ(app.row("doc_aaaaaaaaaaaa")->file_path, from.string());
}

TEST(RenameFileTest, ARenameInPlaceKeepsAnOpenedOutsideFileWritable)
{
    MovesApp app;
    const TempDir outside;
    const fs::path opened = outside.path() / "letter.md";
    write_file(opened, "Dear");
    // The file lies outside every root, so this recorded gesture is what makes it writable.
    // Without it the rename below would be refused.
    app.guard().record_open_gesture(opened);

    const fs::path renamed = outside.path() / "letter-final.md";
    auto answer = app.call("rename_file", {{"from", opened.string()}, {"to", renamed.string()}});
    ASSERT_TRUE(answer.ok) << answer.value;
    EXPECT_TRUE(app.guard().is_write_allowed(renamed)) << "the new name is granted";

    // Out of its folder the file needs both paths writable.
    const fs::path elsewhere = outside.path() / "sub" / "letter.md";
    // The target folder is created first, so the refusal must come from the guard and not from a
    // missing folder.
    fs::create_directories(elsewhere.parent_path());
    auto moved_away = app.call("rename_file", {{"from", renamed.string()}, {"to", elsewhere.string()}});
    EXPECT_EQ(moved_away.refusal(), kRefusal);
    EXPECT_TRUE(fs::exists(renamed));
}

TEST(RenameFileTest, AnIndexFailureKeepsTheRenamedFileAndTheOldRow)
{
    MovesApp app;
    const fs::path from = app.root() / "a.md";
    const fs::path to = app.root() / "b.md";
    write_file(from, "A");
    app.add_row("doc_aaaaaaaaaaaa", from.string());
    // b.md doesn't exist on disk, so the file itself can be renamed. The clash comes only when the
    // first row is to take the path that this row already holds.
    app.add_row("doc_bbbbbbbbbbbb", to.string()); // a stale row of a file that is gone

    auto answer = app.call("rename_file", {{"from", from.string()}, {"to", to.string()}});
    EXPECT_EQ(answer.refusal(), "UNIQUE constraint failed: document_index.file_path");
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(read_text(to), "A") << "the disk change is not undone";
    // After the failure the row still names a.md, although the file is now b.md: disk and index
    // differ until something updates the index.
    EXPECT_EQ(app.row("doc_aaaaaaaaaaaa")->file_path, from.string());
}

TEST(RenameFileTest, RenamingAFolderTakesTheRowsInsideAlong)
{
    MovesApp app;
    write_file(app.root() / "Drafts" / "sub" / "x.md", "X");
    // "Drafts2" begins with the text "Drafts" but isn't inside that folder. If rows were matched
    // by the bare prefix, this one would wrongly become Final2/y.md.
    write_file(app.root() / "Drafts2" / "y.md", "Y");
    app.add_row("doc_aaaaaaaaaaaa", app.root_text("Drafts/sub/x.md"), "Drafts/sub");
    app.add_row("doc_bbbbbbbbbbbb", app.root_text("Drafts2/y.md"), "Drafts2");

    auto answer = app.call("rename_file", {{"from", app.root_text("Drafts")}, {"to", app.root_text("Final")}});
    ASSERT_TRUE(answer.ok) << answer.value;
    EXPECT_TRUE(fs::exists(app.root() / "Final" / "sub" / "x.md"));
    auto moved = app.row("doc_aaaaaaaaaaaa");
    EXPECT_EQ(moved->file_path, app.root_text("Final/sub/x.md"));
    // The category follows the folder here, from "Drafts/sub" to "Final/sub", whereas renaming a
    // single file leaves it as it was.
    EXPECT_EQ(moved->category, "Final/sub");
    EXPECT_EQ(app.row("doc_bbbbbbbbbbbb")->file_path, app.root_text("Drafts2/y.md"));
}

} // namespace
} // namespace ostrel::testing
