// The guards every path command shares, through the dispatcher: no file command renames, moves or
// trashes a workspace root (or a folder holding one), and no path holding a NUL character gets
// past its decoding. Each refusal leaves the files, and the index, as they were. (The system's own
// files are the table of own_files_test.cpp.)

#include <gtest/gtest.h>

#include "commands/documents.hpp"
#include "commands/file_first.hpp"
#include "commands/outline.hpp"
#include "document_files/moves/moves_test_support.hpp"

namespace ostrel::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Handed to the MovesApp constructor by the NUL test, which calls index, read, save and detail
// commands besides the moving ones.
void bind_reading_commands(CommandHandlers& handlers)
{
    bind_file_first_commands(handlers);
    bind_documents_commands(handlers);
    bind_outline_commands(handlers);
}

TEST(GuardedPathsTest, NoFileCommandRenamesMovesOrTrashesAWorkspaceRoot)
{
    MovesApp app;
    const fs::path outer = app.root();
    const fs::path inner = outer / "holder" / "inner";
    write_file(inner / "note.md", "Inside a root");
    // The roots are nested: "holder" is not a root itself but has one inside, which is what the
    // cases on "holder" rely on.
    app.set_roots({outer, inner});
    const fs::path away = app.home().path() / "away";
    struct Case {
        std::string command;
        json args;
    };
    // The paths reach a root in several ways: as the root itself, with a trailing slash, as a
    // folder above a root, and through "..", where "holder/../holder" must be recognised as
    // "holder". A plain text comparison with the list of roots would miss the last three.
    const std::vector<Case> cases = {
        {"rename_file", {{"from", outer.string()}, {"to", outer.string() + "-renamed"}}},
        {"rename_file", {{"from", outer.string() + "/"}, {"to", away.string()}}},
        {"move_file", {{"from", outer.string()}, {"to", away.string()}}},
        {"move_folder", {{"from", outer.string()}, {"to", away.string()}}},
        {"move_folder", {{"from", (outer / "holder").string()}, {"to", (outer / "moved").string()}}},
        {"rename_file", {{"from", inner.string()}, {"to", (outer / "holder" / "renamed").string()}}},
        {"move_to_trash", {{"path", outer.string()}}},
        {"move_to_trash", {{"path", (outer / "holder" / ".." / "holder").string()}}},
        {"move_to_trash", {{"path", inner.string()}}},
    };
    for (const Case& test_case : cases) {
        auto answer = app.call(test_case.command, test_case.args);
        EXPECT_FALSE(answer.ok) << test_case.command << " " << test_case.args.dump();
        // rfind with position 0 can match only at the start, so this is a prefix test and leaves
        // the rest of the message open.
        EXPECT_EQ(answer.refusal().rfind("A workspace root cannot be renamed, moved or trashed", 0), 0u)
            << test_case.command << ": " << answer.value;
        // Checked after each case, because one command that went through would move the note and
        // spoil the cases after it.
        EXPECT_EQ(read_text(inner / "note.md"), "Inside a root") << test_case.command << " " << test_case.args.dump();
    }
    EXPECT_FALSE(fs::exists(away));
    EXPECT_FALSE(fs::exists(outer.string() + "-renamed"));

    // A link that points at a root is only a link: it may go.
    fs::create_directory_symlink(inner, outer / "shortcut");
    auto answer = app.call("rename_file", {{"from", (outer / "shortcut").string()}, {"to", (outer / "link").string()}});
    EXPECT_TRUE(answer.ok) << answer.value;
    // is_symlink looks at the entry itself without following it, so this shows that the link was
    // renamed and that the root behind it was not moved in its place.
    EXPECT_TRUE(fs::is_symlink(outer / "link"));
}

TEST(GuardedPathsTest, APathHoldingANulIsRefusedBeforeAnythingReadsOrStoresIt)
{
    MovesApp app(bind_reading_commands);
    const fs::path file = app.root() / "a.md";
    write_file(file, "# A\n");
    // The NUL is added as a one-character string because a literal holding it would be cut off
    // there. Any C call given this path would likewise stop at the NUL and see a.md, an existing
    // file inside the root.
    const std::string poisoned = file.string() + std::string(1, '\0') + "/../../../etc/passwd";
    struct Case {
        std::string command;
        json args;
        // The argument that the error must name. For a list it is the key of the whole list, not
        // the position of the bad entry.
        std::string key;
    };
    // Each command gets one poisoned path with otherwise usable arguments. In the last case a good
    // path comes first, so one bad entry is enough to refuse the list.
    const std::vector<Case> cases = {
        {"index_file", {{"filePath", poisoned}, {"mintIfMissing", true}}, "filePath"},
        {"read_document_file", {{"filePath", poisoned}}, "filePath"},
        {"save_document_file", {{"filePath", poisoned}, {"content", "x"}}, "filePath"},
        {"get_document_details", {{"path", poisoned}}, "path"},
        {"rename_file", {{"from", file.string()}, {"to", poisoned}}, "to"},
        {"check_paths_are_directories", {{"paths", {app.root_text(), poisoned}}}, "paths"},
    };
    for (const Case& test_case : cases) {
        auto answer = app.call(test_case.command, test_case.args);
        EXPECT_FALSE(answer.ok) << test_case.command;
        EXPECT_EQ(answer.refusal(), "invalid args `" + test_case.key + "` for command `" + test_case.command +
                                        "`: a path may not contain a NUL character");
    }
    // index_file was called with mintIfMissing set, so a path that got through could have left a
    // row here.
    EXPECT_EQ(app.count("SELECT COUNT(*) FROM document_index"), 0);
    // The save case carries the content "x". Had its path been cut at the NUL, this file would now
    // hold that instead.
    EXPECT_EQ(read_text(file), "# A\n");

    // The file itself is indexed as usual afterwards.
    auto indexed = app.call("index_file", {{"filePath", file.string()}, {"mintIfMissing", true}});
    // The same command succeeds on the same file without the NUL, so the refusals above were due
    // to that character alone.
    EXPECT_TRUE(indexed.ok) << indexed.value;
    EXPECT_EQ(app.count("SELECT COUNT(*) FROM document_index"), 1);
}

} // namespace
} // namespace ostrel::testing
