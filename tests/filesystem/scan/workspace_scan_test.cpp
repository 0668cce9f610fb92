/*
 * Builds folder trees on disk and compares two ways of listing them. scan_markdown_files picks out
 * documents and returns an error when a folder cannot be read, while scan_all_files takes nearly
 * every file and passes over what it cannot read. Results are compared as paths relative to the
 * root and, where the system's listing order could matter, without regard to order.
 */
#include "filesystem/scan/workspace_scan.hpp"

#include <algorithm>
#include <regex>
#include <set>
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"
#include "util/text.hpp"

namespace ostrel {
namespace {

using ::testing::UnorderedElementsAreArray;
using testing::TempDir;

// The listed paths relative to `root`.
std::vector<std::string> relative_paths(const std::vector<FileEntry>& entries, const std::filesystem::path& root)
{
    // The relative path is worked out from the path text without touching the disk, so entries
    // reached through a link keep the link's name: linked/outside.md, not the place it points to.
    std::vector<std::string> out;
    for (const FileEntry& entry : entries)
        out.push_back(std::filesystem::path(entry.path).lexically_relative(root).string());
    return out;
}

// Gives its tests one shared tree whose names sit close to the edge of the selection rules, so
// that both listings can be compared on the same files.
class WorkspaceScanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Several names are near misses: dist and Dist differ only in case, notes.md is a folder
        // with a document's extension, and build is a file with a folder's name.
        for (const char* file : {"a.md", "B.MARKDOWN", "c.txt", "d.pdf", ".hidden.md", "dist/e.md", "Dist/f.md",
                                 "notes.md/g.md", "build", "target.md", "node_modules/m.md", ".git/config.md",
                                 ".config/settings.md", "deep/er/still/h.markdown"})
            dir.write("root/" + std::string(file), "text");
    }
    std::filesystem::path root() const { return dir / "root"; }
    TempDir dir;
};

TEST_F(WorkspaceScanTest, MarkdownScanTakesDocumentExtensionsAndSkipsHiddenAndBuildFolders)
{
    // d.pdf and build fall out by extension, .hidden.md, .git and .config as hidden, dist and
    // node_modules by folder name. Folder names are matched by case, so Dist stays; extensions are
    // not, so B.MARKDOWN stays.
    auto listed = scan_markdown_files(root());
    ASSERT_TRUE(listed) << listed.error().message();
    EXPECT_THAT(relative_paths(*listed, root()),
                UnorderedElementsAreArray({"a.md", "B.MARKDOWN", "c.txt", "Dist/f.md", "notes.md/g.md", "target.md",
                                           "deep/er/still/h.markdown"}));
}

TEST_F(WorkspaceScanTest, FullListingKeepsEveryFileButHiddenOnesOtherThanConfig)
{
    // dist comes back here along with files of other types, but node_modules and .git are still
    // left out.
    EXPECT_THAT(relative_paths(scan_all_files(root()), root()),
                UnorderedElementsAreArray({"a.md", "B.MARKDOWN", "c.txt", "d.pdf", "dist/e.md", "Dist/f.md",
                                           "notes.md/g.md", "build", "target.md", ".config/settings.md",
                                           "deep/er/still/h.markdown"}));
}

TEST(WorkspaceScan, AFoldersFilesComeTogether)
{
    // Whatever order the system lists a folder in, a subfolder is listed completely as soon as
    // it is met, so its files are never interleaved with its siblings.
    TempDir dir;
    for (const char* file : {"sub/1.md", "sub/2.md", "sub/3.md", "z1.md", "z2.md", "z3.md", "z4.md"})
        dir.write("root/" + std::string(file), "x");
    auto listed = scan_markdown_files(dir / "root");
    ASSERT_TRUE(listed);
    const auto paths = relative_paths(*listed, dir / "root");
    ASSERT_EQ(paths.size(), 7u);
    std::vector<std::size_t> positions;
    for (std::size_t index = 0; index < paths.size(); ++index)
        if (paths[index].starts_with("sub/"))
            positions.push_back(index);
    // The positions were collected in rising order, so three neighbours span exactly 2, such as 1,
    // 2 and 3. A sibling in between would make the span at least 3.
    ASSERT_EQ(positions.size(), 3u);
    EXPECT_EQ(positions.back() - positions.front(), 2u) << ::testing::PrintToString(paths);
}

TEST_F(WorkspaceScanTest, EntryDescribesTheFile)
{
    dir.write("root/sized.md", "12345");
    auto listed = scan_markdown_files(root());
    ASSERT_TRUE(listed);
    // Looked up by name, because the listing order is not fixed.
    auto sized = std::find_if(listed->begin(), listed->end(), [](const FileEntry& e) { return e.name == "sized.md"; });
    ASSERT_NE(sized, listed->end());
    EXPECT_EQ(sized->path, display_path(root() / "sized.md"));
    EXPECT_EQ(sized->size, 5u);
    EXPECT_FALSE(sized->is_indexed);
    // The fraction of a second may be absent or have 3, 6 or 9 digits, and the offset is written
    // as +00:00, not Z.
    EXPECT_TRUE(std::regex_match(sized->modified_at,
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.(\d{3}|\d{6}|\d{9}))?\+00:00)")))
        << sized->modified_at;
}

TEST(WorkspaceScan, MissingRootGivesNothing)
{
    TempDir dir;
    // An absent root is a success with an empty list, unlike a folder that exists but cannot be
    // read.
    auto listed = scan_markdown_files(dir / "absent");
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->empty());
    EXPECT_TRUE(scan_all_files(dir / "absent").empty());
    dir.write("file.md", "x");
    // A root that is itself a file gives nothing either, even though its name would qualify as a
    // document.
    EXPECT_TRUE(scan_markdown_files(dir / "file.md")->empty());
}

TEST(WorkspaceScan, LinksAreFollowedWithoutLoopsOrDoubles)
{
    TempDir dir;
    dir.write("root/a.md", "a");
    dir.write("elsewhere/outside.md", "o");
    // Followed without a record of visited folders, this link would lead to loop/loop/loop and so
    // on without end.
    std::filesystem::create_directory_symlink(dir / "root", dir / "root" / "loop");
    std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "root" / "linked");
    // A second way into the same folder, which must not list outside.md twice.
    std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "root" / "linked-again");
    std::filesystem::create_symlink(dir / "root" / "a.md", dir / "root" / "alias.md");
    // The target does not exist; such a link is passed over and does not fail the scan.
    std::filesystem::create_symlink(dir / "nowhere.md", dir / "root" / "dangling.md");

    auto listed = scan_markdown_files(dir / "root");
    ASSERT_TRUE(listed) << listed.error().message();
    auto paths = relative_paths(*listed, dir / "root");
    // Which name is met first depends on the system's listing order, so either is accepted.
    // Sorting puts the name of a.md first, since both of its spellings come before "linked".
    std::sort(paths.begin(), paths.end());
    // One of the two names of a.md, one of the two links to the other folder.
    ASSERT_EQ(paths.size(), 2u) << ::testing::PrintToString(paths);
    EXPECT_TRUE(paths[0] == "a.md" || paths[0] == "alias.md") << paths[0];
    EXPECT_TRUE(paths[1] == "linked/outside.md" || paths[1] == "linked-again/outside.md") << paths[1];

    // The file tree shows every name of a file, but still enters a folder once.
    auto all = relative_paths(scan_all_files(dir / "root"), dir / "root");
    EXPECT_EQ(std::count(all.begin(), all.end(), "alias.md"), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), "a.md"), 1);
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const std::string& p) { return p.ends_with("outside.md"); }), 1);
}

TEST(WorkspaceScan, OnlyRegularFilesAreDocuments)
{
    TempDir dir;
    dir.write("root/a.md", "a");
    // The name has a document's extension, so only the file type can keep the pipe out.
    ASSERT_EQ(::mkfifo((dir / "root" / "pipe.md").c_str(), 0600), 0);
    auto listed = scan_markdown_files(dir / "root");
    ASSERT_TRUE(listed);
    EXPECT_THAT(relative_paths(*listed, dir / "root"), UnorderedElementsAreArray({"a.md"}));
}

TEST(WorkspaceScan, BundledIsSkippedOnlyInTheApplicationSourceTree)
{
    TempDir dir;
    // app holds CMakeLists.txt and src/shell/app.hpp, notes holds neither; the folder name
    // `bundled` alone is not enough to be skipped.
    dir.write("app/CMakeLists.txt", "project(x)");
    dir.write("app/src/shell/app.hpp", "");
    dir.write("app/bundled/prompt.md", "p");
    dir.write("notes/bundled/kept.md", "k");
    auto app = scan_markdown_files(dir / "app");
    ASSERT_TRUE(app);
    // CMakeLists.txt is listed because .txt counts as a document extension, while app.hpp does not
    // qualify.
    EXPECT_THAT(relative_paths(*app, dir / "app"), UnorderedElementsAreArray({"CMakeLists.txt"}));
    auto notes = scan_markdown_files(dir / "notes");
    ASSERT_TRUE(notes);
    EXPECT_THAT(relative_paths(*notes, dir / "notes"), UnorderedElementsAreArray({"bundled/kept.md"}));
}

TEST(WorkspaceScan, UnreadableFolderFailsTheMarkdownScanButNotTheFullListing)
{
    // The superuser could read the locked folder anyway, and the expected error would not occur.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop the superuser";
    TempDir dir;
    dir.write("root/a.md", "a");
    dir.write("root/locked/b.md", "b");
    std::filesystem::permissions(dir / "root" / "locked", std::filesystem::perms::none);
    testing::LogCapture log;

    auto listed = scan_markdown_files(dir / "root");
    // The whole scan fails even though a.md was readable, so a partial list cannot pass for a
    // complete one.
    ASSERT_FALSE(listed);
    EXPECT_THAT(listed.error().message(), ::testing::StartsWith("Cannot read directory \""));

    // Here the locked folder costs only its own files, and the problem goes to the log.
    EXPECT_THAT(relative_paths(scan_all_files(dir / "root"), dir / "root"), UnorderedElementsAreArray({"a.md"}));
    EXPECT_TRUE(log.contains("Cannot read directory "));
    // Access is given back so that the folder and its file can be deleted afterwards.
    std::filesystem::permissions(dir / "root" / "locked", std::filesystem::perms::owner_all);
}

} // namespace
} // namespace ostrel
