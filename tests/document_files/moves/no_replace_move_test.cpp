// The one-step moves and copies under the commands, called directly so that no earlier existence
// test can hide a replacement: a taken target is reported and keeps its content, on one file
// system and across two.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "document_files/moves/no_replace_move.hpp"
#include "document_files/moves/moves_test_support.hpp"

namespace ostrel::testing {
namespace {

namespace fs = std::filesystem;
using file_moves::copy_to_new_file;
using file_moves::KeepTimes;
using file_moves::move_path_no_replace;

// Gives a new folder under /dev/shm if that lies on another device than the temporary folder,
// otherwise nothing. Differing st_dev values mean that a plain rename between the two fails with
// EXDEV. The caller has to remove the folder.
std::optional<fs::path> second_file_system_folder()
{
    struct stat shm {}, tmp {};
    if (::stat("/dev/shm", &shm) != 0 || ::stat(fs::temp_directory_path().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev)
        return std::nullopt;
    std::string pattern = "/dev/shm/ostrel-moves-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return std::nullopt;
    return fs::path(pattern);
}

TEST(NoReplaceMoveTest, ATakenTargetIsReportedAndKeepsItsContent)
{
    const TempDir dir;
    const fs::path from = dir.write("from.md", "new");
    const fs::path taken = dir.write("taken.md", "old");
    // The link leads nowhere, so fs::exists, which follows links, would call the name free. The
    // move must count the link itself as a taken target.
    fs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling");
    for (const fs::path& target : {taken, dir.path() / "dangling"}) {
        auto moved = move_path_no_replace(from, target, "taken");
        ASSERT_FALSE(moved);
        EXPECT_EQ(moved.error().message(), "taken");
    }
    EXPECT_EQ(read_text(taken), "old");
    EXPECT_EQ(read_text(from), "new");
    // The copy reports a plain errno value, whereas the move returns the caller's own text, here
    // "taken".
    EXPECT_EQ(copy_to_new_file(from, taken, KeepTimes::No), EEXIST);
    EXPECT_EQ(read_text(taken), "old");
    EXPECT_TRUE(fs::is_symlink(dir.path() / "dangling"));
    EXPECT_FALSE(fs::exists(dir.path() / "nowhere")) << "no file created through the dangling link";
}

TEST(NoReplaceMoveTest, AcrossFileSystemsATakenTargetIsNotReplacedEither)
{
    const auto other = second_file_system_folder();
    if (!other)
        GTEST_SKIP() << "no second file system here";
    const TempDir dir;
    const fs::path from = dir.write("a.md", "mine");
    write_file(*other / "a.md", "theirs");
    auto moved = move_path_no_replace(from, *other / "a.md", "taken");
    EXPECT_EQ(moved.error().message(), "taken");
    EXPECT_EQ(read_text(*other / "a.md"), "theirs");
    EXPECT_EQ(read_text(from), "mine") << "the source stays when nothing was copied";

    fs::create_directories(dir.path() / "folder");
    auto folder = move_path_no_replace(dir.path() / "folder", *other / "folder", "taken");
    // A folder isn't copied across devices: the EXDEV error comes through as text, and the source
    // folder stays in place.
    EXPECT_EQ(folder.error().message(), "Invalid cross-device link (os error 18)");
    EXPECT_TRUE(fs::is_directory(dir.path() / "folder"));
    // This folder came from mkdtemp and has no TempDir to clear it away.
    fs::remove_all(*other);
}

} // namespace
} // namespace ostrel::testing
