// move_folder through the dispatcher: the folder moves with everything in it, and exactly the
// rows under it (byte for byte, whatever LIKE would also match) get their new paths and
// categories, all in one transaction.

#include <gtest/gtest.h>

#include "document_files/moves/moves_test_support.hpp"

namespace ostrel::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

TEST(MoveFolderTest, RewritesExactlyTheRowsUnderTheFolder)
{
    // Each suffix starts with a fresh app, since the move uses up the source. Trailing slashes
    // must neither hide the rows nor end up in the new paths: "Projects//" still gives
    // "Archive/Projects/plan.md".
    for (const std::string& suffix : std::vector<std::string>{"", "/", "//"}) {
        MovesApp app;
        write_file(app.root() / "Projects" / "plan.md", "P");
        write_file(app.root() / "Projects" / "deep" / "notes.md", "N");
        // "Projects2" begins with the same letters, so matching the bare prefix without a
        // separator after it would take this row along.
        write_file(app.root() / "Projects2" / "plan.md", "P2");
        // Differs from "Projects" only in case, which SQLite's LIKE ignores by default for ASCII
        // letters. The setup needs a case-sensitive file system to keep the two folders apart.
        write_file(app.root() / "projects" / "lower.md", "L");
        app.add_row("doc_aaaaaaaaaaaa", app.root_text("Projects/plan.md"), "Projects", 1);
        app.add_row("doc_bbbbbbbbbbbb", app.root_text("Projects/deep/notes.md"), "Projects/deep");
        app.add_row("doc_cccccccccccc", app.root_text("Projects2/plan.md"), "Projects2");
        app.add_row("doc_dddddddddddd", app.root_text("projects/lower.md"), "projects");

        // "Archive" does not exist yet, so the command has to make the parent before it can move
        // the folder.
        auto answer = app.call("move_folder", {{"from", app.root_text("Projects") + suffix},
                                               {"to", app.root_text("Archive/Projects")}});
        ASSERT_TRUE(answer.ok) << "suffix '" << suffix << "': " << answer.value;
        EXPECT_EQ(answer.value, json());
        EXPECT_TRUE(fs::exists(app.root() / "Archive" / "Projects" / "deep" / "notes.md"));
        EXPECT_FALSE(fs::exists(app.root() / "Projects"));

        auto plan = app.row("doc_aaaaaaaaaaaa");
        EXPECT_EQ(plan->file_path, app.root_text("Archive/Projects/plan.md"));
        // The category follows the new place below the root, and deeper folders keep their tail:
        // "Projects/deep" becomes "Archive/Projects/deep".
        EXPECT_EQ(plan->category, "Archive/Projects");
        // This differs from move_file, which sets the title to the file name.
        EXPECT_EQ(plan->title, "Front-matter title") << "titles stay";
        EXPECT_EQ(app.row("doc_bbbbbbbbbbbb")->category, "Archive/Projects/deep");
        EXPECT_EQ(app.row("doc_cccccccccccc")->file_path, app.root_text("Projects2/plan.md"));
        EXPECT_EQ(app.row("doc_dddddddddddd")->file_path, app.root_text("projects/lower.md"))
            << "another folder on a case-sensitive file system";
        // Chunks are tied to the document's id, so changing the path must leave them in place.
        // Deleting the row and adding it anew could lose them.
        EXPECT_EQ(app.count("SELECT COUNT(*) FROM chunks WHERE document_id = 'doc_aaaaaaaaaaaa'"), 1);
    }
}

TEST(MoveFolderTest, LikeWildcardsInTheNameMatchOnlyThemselves)
{
    MovesApp app;
    write_file(app.root() / "a_b" / "x.md", "X");
    write_file(app.root() / "50%" / "y.md", "Y");
    // In LIKE "_" stands for any one character and "%" for any run of them. Unescaped, the pattern
    // "a_b/%" would also match "aXb/x.md", and "50%/%" would match "50abc/y.md". Those two rows
    // have no files, because only the rewriting of rows is tested with them.
    app.add_row("doc_aaaaaaaaaaaa", app.root_text("a_b/x.md"));
    app.add_row("doc_bbbbbbbbbbbb", app.root_text("aXb/x.md"));
    app.add_row("doc_cccccccccccc", app.root_text("50%/y.md"));
    app.add_row("doc_dddddddddddd", app.root_text("50abc/y.md"));

    ASSERT_TRUE(app.call("move_folder", {{"from", app.root_text("a_b")}, {"to", app.root_text("moved/a_b")}}).ok);
    ASSERT_TRUE(app.call("move_folder", {{"from", app.root_text("50%")}, {"to", app.root_text("moved/50%")}}).ok);
    EXPECT_EQ(app.row("doc_aaaaaaaaaaaa")->file_path, app.root_text("moved/a_b/x.md"));
    EXPECT_EQ(app.row("doc_bbbbbbbbbbbb")->file_path, app.root_text("aXb/x.md"));
    EXPECT_EQ(app.row("doc_cccccccccccc")->file_path, app.root_text("moved/50%/y.md"));
    EXPECT_EQ(app.row("doc_dddddddddddd")->file_path, app.root_text("50abc/y.md"));
}

TEST(MoveFolderTest, RefusalsChangeNothing)
{
    MovesApp app;
    write_file(app.root() / "src" / "a.md", "A");
    write_file(app.root() / "file.md", "F");
    // The folder is left empty on purpose: a POSIX rename may replace an empty directory without
    // an error, so the refusal has to come from a test made before it.
    fs::create_directories(app.root() / "taken");
    app.add_row("doc_aaaaaaaaaaaa", app.root_text("src/a.md"));
    const TempDir outside;
    struct Case {
        std::string from;
        std::string to;
        std::string error;
    };
    // The fourth case moves "src" below itself, which the system rejects as an invalid argument,
    // number 22 on Linux. The parent "src/inner" must not be made before that is noticed.
    const Case cases[] = {
        {app.root_text("missing"), app.root_text("x"), "Source folder does not exist"},
        {app.root_text("file.md"), app.root_text("x"), "Source is not a folder"},
        {app.root_text("src"), app.root_text("taken"), "Target folder already exists"},
        {app.root_text("src"), app.root_text("src/inner/src"), "Invalid argument (os error 22)"},
        {app.root_text("src"), (outside.path() / "src").string(),
         "Refusing to write to a path outside the workspace or a file you opened. To keep your changes, use Save As."},
    };
    for (const Case& c : cases) {
        auto answer = app.call("move_folder", {{"from", c.from}, {"to", c.to}});
        EXPECT_EQ(answer.refusal(), c.error) << c.from << " -> " << c.to;
    }
    EXPECT_TRUE(fs::exists(app.root() / "src" / "a.md"));
    // Making the target's parents is normally part of a move, so a refusal that came too late
    // would leave this folder behind.
    EXPECT_FALSE(fs::exists(app.root() / "src" / "inner")) << "no folder made inside the source";
    EXPECT_TRUE(fs::is_empty(app.root() / "taken"));
    // The refusals come before any row is touched, so the index still agrees with the disk.
    EXPECT_EQ(app.row("doc_aaaaaaaaaaaa")->file_path, app.root_text("src/a.md"));
}

TEST(MoveFolderTest, AFailedRewriteChangesNoRow)
{
    MovesApp app;
    write_file(app.root() / "src" / "a.md", "A");
    write_file(app.root() / "src" / "b.md", "B");
    app.add_row("doc_aaaaaaaaaaaa", app.root_text("src/a.md"));
    app.add_row("doc_bbbbbbbbbbbb", app.root_text("src/b.md"));
    // The row holds the path that src/b.md is about to get. As no "dst" exists on disk, the folder
    // itself moves without trouble and the clash shows up only in the index.
    app.add_row("doc_cccccccccccc", app.root_text("dst/b.md")); // stale: its file is gone

    auto answer = app.call("move_folder", {{"from", app.root_text("src")}, {"to", app.root_text("dst")}});
    // The text is SQLite's own, passed on as the refusal.
    EXPECT_EQ(answer.refusal(), "UNIQUE constraint failed: document_index.file_path");
    // The disk is changed before the rows, and a failed rewrite does not move the folder back. The
    // files are then in "dst" while the rows still name "src".
    EXPECT_TRUE(fs::exists(app.root() / "dst" / "a.md")) << "the disk change stays";
    // Nothing stands in the way of a.md's own new path, so its old path here shows that the rows
    // are rewritten together or not at all.
    EXPECT_EQ(app.row("doc_aaaaaaaaaaaa")->file_path, app.root_text("src/a.md"));
    EXPECT_EQ(app.row("doc_bbbbbbbbbbbb")->file_path, app.root_text("src/b.md"));
}

} // namespace
} // namespace ostrel::testing
