// copy_external_file and move_external_file through the dispatcher: files come in under a free
// name, never replacing one; the target folder stays inside the root, links included; the
// registered-root test names only the last component.

#include <regex>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "document_files/moves/moves_test_support.hpp"

namespace ostrel::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kOutside = "Target folder must be inside the workspace root";

// Both commands take these same three arguments. An empty folder stands for the root itself.
json external_args(const fs::path& source, const std::string& root, const std::string& folder)
{
    return {{"sourcePath", source.string()}, {"targetRoot", root}, {"targetFolder", folder}};
}

TEST(ExternalFilesTest, CopiesUnderAFreeNameAndNeverReplacesOne)
{
    MovesApp app;
    const TempDir outside;
    struct Case {
        const char* name;
        // Fourteen digits go in before the extension, with an optional "_" and number after them.
        // The exact name cannot be known beforehand, so it is matched by pattern.
        const char* stamped; // the pattern of the second and later copies
    };
    // The names differ in their extensions: "Lease.playbook.md" keeps both endings behind the
    // digits, as in Lease_<digits>.playbook.md, while "README" keeps its bare name on the first
    // copy and gains .md on the later ones.
    const Case cases[] = {
        {"report.pdf", R"(report_\d{14}(_\d+)?\.pdf)"},
        {"README", R"(README_\d{14}(_\d+)?\.md)"},
        {"Lease.playbook.md", R"(Lease_\d{14}(_\d+)?\.playbook\.md)"},
    };
    for (const Case& c : cases) {
        const fs::path source = outside.path() / c.name;
        // The first content is the file's own name, which lets the last checks recognise the first
        // copy.
        write_file(source, c.name);
        auto first = app.call("copy_external_file", external_args(source, app.root_text(), "in"));
        ASSERT_TRUE(first.ok) << first.value;
        // The answer is the full path of the new file, not one relative to the root.
        EXPECT_EQ(first.value, json(app.root_text("in/") + c.name));
        std::set<std::string> names;
        for (int copy_idx = 0; copy_idx < 4; ++copy_idx) {
            // Rewriting the source before each copy gives every copy its own text, "report.pdf0"
            // to "report.pdf3", so a copy that overwrote an earlier one or took stale content
            // would show.
            write_file(source, c.name + std::to_string(copy_idx));
            auto again = app.call("copy_external_file", external_args(source, app.root_text(), "in"));
            ASSERT_TRUE(again.ok) << again.value;
            // The path is taken from the answer, since that is the one place where the caller
            // learns which free name was chosen.
            const fs::path landed = again.value.get<std::string>();
            EXPECT_EQ(landed.parent_path(), app.root() / "in");
            EXPECT_TRUE(std::regex_match(landed.filename().string(), std::regex(c.stamped))) << landed;
            EXPECT_EQ(read_text(landed), c.name + std::to_string(copy_idx)) << "each copy is its own file";
            names.insert(landed.filename().string());
        }
        // The set drops duplicates, so four entries mean that four quick copies got four different
        // names.
        EXPECT_EQ(names.size(), 4u);
        EXPECT_EQ(read_text(app.root() / "in" / c.name), c.name) << "the first copy is untouched";
        EXPECT_TRUE(fs::exists(source)) << "a copy keeps its source";
    }
}

TEST(ExternalFilesTest, TheTargetFolderMustStayInsideTheRoot)
{
    MovesApp app;
    const TempDir outside;
    const fs::path source = outside.path() / "a.txt";
    write_file(source, "A");
    // "a/../b", "." and "./a" would all end inside the root and are still refused, so the spelling
    // counts as well as the destination. The last entry is an absolute path elsewhere.
    for (const std::string& folder : std::vector<std::string>{"..", "../x", "a/../b", ".", "./a", (outside.path() / "x").string()}) {
        auto answer = app.call("copy_external_file", external_args(source, app.root_text(), folder));
        EXPECT_EQ(answer.refusal(), kOutside) << folder;
    }
    // This runs after the refusals on purpose: had the "." case copied into the root, a.txt would
    // be taken and the answer here would carry a stamped name.
    auto root_itself = app.call("copy_external_file", external_args(source, app.root_text(), ""));
    EXPECT_EQ(root_itself.value, json(app.root_text("a.txt")));
    // Missing folders of the target are made on the way, here both "new" and "sub".
    auto created = app.call("copy_external_file", external_args(source, app.root_text(), "new/sub"));
    EXPECT_EQ(created.value, json(app.root_text("new/sub/a.txt")));
    // An absolute target folder is accepted as long as it lies below the root.
    auto absolute = app.call("copy_external_file", external_args(source, app.root_text(), app.root_text("abs")));
    EXPECT_EQ(absolute.value, json(app.root_text("abs/a.txt")));
}

TEST(ExternalFilesTest, ALinkOutOfTheRootIsRefusedBeforeAnyFolderIsMadeThere)
{
    MovesApp app;
    const TempDir outside;
    // By its text "escape/sub" lies inside the root. Only following the link shows that it leads
    // outside.
    fs::create_directory_symlink(outside.path(), app.root() / "escape");
    const fs::path source = outside.path() / "a.txt";
    write_file(source, "A");
    auto answer = app.call("copy_external_file", external_args(source, app.root_text(), "escape/sub"));
    EXPECT_EQ(answer.refusal(), kOutside);
    // The refusal text alone would not be enough: making the folder first and testing it
    // afterwards would give the same answer but leave "sub" outside the root.
    EXPECT_FALSE(fs::exists(outside.path() / "sub"));
}

TEST(ExternalFilesTest, SourceAndRootRefusals)
{
    MovesApp app;
    const TempDir outside;
    fs::create_directories(outside.path() / "folder");
    fs::create_directories(app.root() / "inner");
    const fs::path source = outside.path() / "a.txt";
    write_file(source, "A");
    struct Case {
        json args;
        std::string error;
    };
    // The messages for an unregistered root end in its last component only, so the full path does
    // not appear in the error. "inner" exists below the real root and is refused all the same.
    const Case cases[] = {
        {external_args(outside.path() / "missing.txt", app.root_text(), ""), "Source file does not exist"},
        {external_args(outside.path() / "folder", app.root_text(), ""), "Source is not a file"},
        {external_args(source, app.root_text("inner"), ""), "Path is not a registered workspace root: inner"},
        {external_args(source, outside.path().string(), ""),
         "Path is not a registered workspace root: " + outside.path().filename().string()},
        // The application's own files never leave through a copy.
        {external_args(app.data_dir() / "settings.yaml", app.root_text(), ""),
         "Refusing to read a file that the application keeps for itself."},
    };
    for (const Case& c : cases) {
        auto answer = app.call("copy_external_file", c.args);
        EXPECT_EQ(answer.refusal(), c.error) << c.args;
    }
    // The root itself in another spelling is still the root.
    for (const std::string& spelling : std::vector<std::string>{app.root_text() + "/", app.root_text() + "//."}) {
        // Only success is asserted, because the second spelling finds a.txt already in "spelled"
        // and so lands under a stamped name.
        auto answer = app.call("copy_external_file", external_args(source, spelling, "spelled"));
        EXPECT_TRUE(answer.ok) << spelling << ": " << answer.value;
    }
    // The same source was copied without trouble just above. A move also removes it, so its folder
    // needs write access, which nothing in this test grants.
    EXPECT_EQ(app.call("move_external_file", external_args(source, app.root_text(), "")).refusal(),
              "Refusing to write to a path outside the workspace or a file you opened. To keep your changes, use Save As.")
        << "a moved source must be writable";
    EXPECT_TRUE(fs::exists(source));
}

TEST(ExternalFilesTest, MovingRenamesOrCopiesAcrossFileSystems)
{
    MovesApp app;
    const TempDir granted;
    // Without this grant the move would be refused as in the test before, because the source lies
    // outside the workspace.
    app.guard().grant_folder(granted.path());
    const fs::path source = granted.path() / "same.txt";
    write_file(source, "same volume");
    auto moved = app.call("move_external_file", external_args(source, app.root_text(), "in"));
    ASSERT_TRUE(moved.ok) << moved.value;
    EXPECT_EQ(moved.value, json(app.root_text("in/same.txt")));
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(read_text(app.root() / "in" / "same.txt"), "same volume");

    struct stat shm {}, tmp {};
    // Equal st_dev values mean one file system, where a plain rename would do and nothing new
    // would be tested. The skip comes after the first half, so the checks above have run on every
    // system.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(fs::temp_directory_path().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev)
        GTEST_SKIP() << "no second file system here";
    std::string pattern = "/dev/shm/ostrel-moves-XXXXXX";
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and the path
    // may be built from the pattern only after this call.
    ASSERT_TRUE(mkdtemp(pattern.data()));
    const fs::path other(pattern);
    app.guard().grant_folder(other);
    // The name repeats that of the first half, so "in/same.txt" is already taken and the move must
    // also find a free name.
    write_file(other / "same.txt", "other volume");
    auto across = app.call("move_external_file", external_args(other / "same.txt", app.root_text(), "in"));
    ASSERT_TRUE(across.ok) << across.value;
    const fs::path landed = across.value.get<std::string>();
    EXPECT_NE(landed, app.root() / "in" / "same.txt") << "the name was taken";
    EXPECT_EQ(read_text(landed), "other volume");
    EXPECT_EQ(read_text(app.root() / "in" / "same.txt"), "same volume");
    // A rename cannot cross file systems, so the source disappears only if it is removed after the
    // copy.
    EXPECT_FALSE(fs::exists(other / "same.txt"));
    // The folder came straight from mkdtemp and not from a TempDir, so the test removes it itself.
    fs::remove_all(other);
}

} // namespace
} // namespace ostrel::testing
