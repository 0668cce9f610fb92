/*
 * Tests that a file write either puts the whole new content in place or leaves the target as it
 * was. The tests work in temporary folders and compare the content as well as the folder's
 * listing, which would show a temporary file left behind. Several use the before_rename hook,
 * which runs once the temporary file exists and before it takes the target's name, to kill the
 * writer, to let another writer interfere or to look at the temporary name. Umask and the journal
 * folder are process-wide settings, so the tests that change them put them back.
 */
#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "filesystem/atomic_write.hpp"
#include "support/temp_dir.hpp"
#include "util/temporary_journal.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ostrel::testing::read_text;

// Keeps the permission bits with setuid, setgid and sticky, and drops the file type, so the result
// compares directly with the value given to chmod.
mode_t mode_of(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

// Lists dot files too, so a leftover temporary file shows up. Sorted because directory iteration
// has no fixed order.
std::vector<std::string> names_in(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtomicWrite, WritesNewFilesAndReplacesOldOnes)
{
    testing::TempDir dir;
    const fs::path target = dir / "a.md";
    ASSERT_TRUE(write_file_atomically(target, "first"));
    EXPECT_EQ(read_text(target), "first");
    ASSERT_TRUE(replace_file_atomically(target, "second"));
    EXPECT_EQ(read_text(target), "second");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"a.md"}); // no temporary file left
}

TEST(AtomicWrite, AReplacedFileKeepsItsPermissions)
{
    testing::TempDir dir;
    // 0444 is the telling case: a rename needs write permission on the folder, not on the file it
    // replaces, so a read-only file can be replaced and must come out read-only again.
    for (mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0755), mode_t(0444)}) {
        const fs::path target = dir / "private.md";
        // Each round starts from a new file, so the mode comes from the chmod below and not from
        // the round before.
        fs::remove(target);
        dir.write("private.md", "old");
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        ASSERT_TRUE(write_file_atomically(target, "new")) << std::oct << mode;
        EXPECT_EQ(mode_of(target), mode);
        EXPECT_EQ(read_text(target), "new");
    }
    // The umask can be read only by setting it, so it is set to 0 and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ASSERT_TRUE(write_file_atomically(dir / "fresh.md", "x"));
    // A file that did not exist gets the usual mode for new files: with a umask of 022, 0666
    // becomes 0644.
    EXPECT_EQ(mode_of(dir / "fresh.md"), 0666 & ~mask);

    // Bits the umask takes from a new file are given back to a replacement of a file that had them.
    const mode_t saved = ::umask(022);
    // Under the umask of 022, a file created with 0666 comes out as 0644. The first two modes
    // therefore hold only if the writer sets the mode explicitly; 0644 is the case that the umask
    // leaves alone.
    for (mode_t mode : {mode_t(0666), mode_t(0664), mode_t(0644)}) {
        const fs::path target = dir / "shared.md";
        fs::remove(target);
        dir.write("shared.md", "old");
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        const bool written = static_cast<bool>(replace_file_atomically(target, "new"));
        EXPECT_TRUE(written) << std::oct << mode;
        EXPECT_EQ(mode_of(target), mode) << std::oct << mode;
    }
    ::umask(saved);
}

// Writers replacing files of one folder side by side (sharing the folder's flushes) each put
// their own content in place, and leave no temporary file.
TEST(AtomicWrite, ConcurrentReplacementsInOneFolderAllLand)
{
    testing::TempDir dir;
    constexpr int kWriters = 8;
    constexpr int kFilesEach = 6;
    std::vector<std::string> expected;
    for (int writer = 0; writer < kWriters; ++writer)
        for (int file = 0; file < kFilesEach; ++file) {
            // The name carries both numbers, so no two threads share a target: 8 writers with 6
            // files each make 48 separate files.
            const std::string name = "note-" + std::to_string(writer) + "-" + std::to_string(file) + ".md";
            dir.write(name, "old");
            expected.push_back(name);
        }
    std::sort(expected.begin(), expected.end());
    std::vector<std::thread> writers;
    // Threads only count their failures; the assertions run on the main thread after the joins.
    std::atomic<int> failures = 0;
    // The writer number is captured by value because the loop changes it while the threads run.
    for (int writer = 0; writer < kWriters; ++writer)
        writers.emplace_back([&, writer] {
            for (int file = 0; file < kFilesEach; ++file) {
                const std::string name = "note-" + std::to_string(writer) + "-" + std::to_string(file) + ".md";
                // Each write expects the file as it was read just before, so the test also shows
                // that the neighbours' work in the same folder is not mistaken for a change of
                // this target.
                if (!replace_file_atomically(dir / name, "new " + name, TargetExpectation::of(*read_file_snapshot(dir / name))))
                    ++failures;
            }
        });
    for (auto& writer : writers)
        writer.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(names_in(dir.path()), expected);
    for (const std::string& name : expected)
        EXPECT_EQ(read_text(dir / name), "new " + name);
}

TEST(AtomicWrite, WritesThroughALinkAndKeepsTheLink)
{
    testing::TempDir dir;
    const fs::path real = dir.write("real/doc.md", "old");
    const fs::path link = dir / "link.md";
    // A plain rename onto the link would put a regular file in its place and leave the real
    // document old, so both the link and the file behind it are checked.
    fs::create_symlink(real, link);
    ASSERT_TRUE(write_file_atomically(link, "new"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_text(real), "new");
}

TEST(AtomicWrite, ACrashBeforeTheRenameLeavesTheOldFileWhole)
{
    testing::TempDir dir;
    const fs::path target = dir.write("doc.md", "the old content, whole");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AtomicWriteOptions options;
        // SIGKILL cannot be caught, so no destructor or handler in the child gets to tidy up, much
        // as in a real crash.
        options.before_rename = [](const fs::path&) { ::raise(SIGKILL); };
        (void)atomic_write(target, std::string(1 << 20, 'n'), options);
        ::_exit(0); // not reached: the writer dies with its temporary file written
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WTERMSIG means something only for a child that a signal ended, so that is established first.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(read_text(target), "the old content, whole");
    // What the dead writer left is its complete temporary file beside the target, under a name
    // the watcher and the scanners pass over.
    const auto names = names_in(dir.path());
    // Two names: the document and the leftover. The leftover comes first because a dot sorts
    // before a letter.
    ASSERT_EQ(names.size(), 2u);
    // For process 4321 this would be a name such as ".doc.md.4321.7.tmp".
    EXPECT_THAT(names[0], MatchesRegex("\\.doc\\.md\\.[0-9]+\\.[0-9]+\\.tmp"));
    // The full 1,048,576 bytes show that the kill came after the content was written, so the old
    // file survived the last moment before the swap.
    EXPECT_EQ(fs::file_size(dir / names[0]), 1u << 20);
}

TEST(AtomicWrite, AFileChangedSinceItWasReadIsNotOverwritten)
{
    testing::TempDir dir;
    const fs::path target = dir.write("doc.md", "as read");
    auto snapshot = read_file_snapshot(target);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->bytes, "as read");

    // Another program replaces the file between the read and the write.
    dir.write("other.tmp", "the other writer's content");
    // The rename puts a different file under the same name, rather than editing the one that was
    // read.
    fs::rename(dir / "other.tmp", target);
    auto refused = replace_file_atomically(target, "mine", TargetExpectation::of(*snapshot));
    ASSERT_FALSE(refused);
    // The whole text is compared, so a change to its wording fails here.
    EXPECT_EQ(refused.error().message(),
              "File " + target.string()
                  + " changed on disk during frontmatter update; aborted to avoid clobbering the newer write");
    EXPECT_EQ(read_text(target), "the other writer's content");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"doc.md"});

    // Unchanged, the same write goes through.
    auto fresh = read_file_snapshot(target);
    ASSERT_TRUE(replace_file_atomically(target, "mine", TargetExpectation::of(*fresh)));
    EXPECT_EQ(read_text(target), "mine");
}

TEST(AtomicWrite, AChangeJustBeforeTheRenameIsCaught)
{
    testing::TempDir dir;
    const fs::path target = dir.write("doc.md", "as read");
    auto snapshot = read_file_snapshot(target);
    ASSERT_TRUE(snapshot);
    // Round 0 swaps in another file by rename, round 1 writes to the existing path.
    for (int variant = 0; variant < 2; ++variant) {
        AtomicWriteOptions options;
        options.expected = TargetExpectation::of(*snapshot);
        // The change happens inside the hook, after the temporary file is written, so a check made
        // only at the start of the write would miss it.
        options.before_rename = [&](const fs::path&) {
            if (variant == 0) {
                dir.write("other.tmp", "replaced by another program");
                fs::rename(dir / "other.tmp", target);
            } else {
                // This text has 23 bytes and round 0 left 27, so the size differs even if the
                // clock is too coarse to show a new modification time.
                dir.write("doc.md", "edited in place, longer");
            }
        };
        auto written = atomic_write(target, "mine", options);
        ASSERT_FALSE(written);
        // The stage tells a caller that the target changed, as opposed to a failure to write.
        EXPECT_EQ(written.error().stage, AtomicWriteStage::TargetChanged);
        EXPECT_NE(read_text(target), "mine");
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"doc.md"});
        // Round 1 needs a snapshot of what round 0 left. With the old one, the write would be
        // refused for the earlier change and would prove nothing about the edit in place.
        snapshot = read_file_snapshot(target);
    }
    // A modification time alone, as some callers keep, is checked as well.
    auto stale = file_modified_time(target);
    ASSERT_TRUE(stale);
    TargetExpectation by_time;
    // The file itself is untouched here; a time five seconds off is enough for a refusal.
    by_time.modified = *stale - std::chrono::seconds(5);
    EXPECT_FALSE(replace_file_atomically(target, "mine", by_time));
    // The bare time can stand in for a full TargetExpectation.
    EXPECT_TRUE(replace_file_atomically(target, "mine", *stale));
    EXPECT_EQ(read_text(target), "mine");
}

TEST(AtomicWrite, ContentExpectationComparesBytes)
{
    testing::TempDir dir;
    const fs::path target = dir.write("doc.md", "version 1");
    TargetExpectation expected;
    // Both versions have nine characters and differ in the last one, so comparing lengths would
    // not tell them apart.
    expected.content = "version 0";
    EXPECT_FALSE(replace_file_atomically(target, "mine", expected));
    expected.content = "version 1";
    EXPECT_TRUE(replace_file_atomically(target, "mine", expected));
    EXPECT_EQ(read_text(target), "mine");
}

TEST(AtomicWrite, NewOnlyWritesNeverReplace)
{
    testing::TempDir dir;
    const fs::path target = dir.write("taken.md", "someone's file");
    AtomicWriteOptions options;
    options.overwrite = Overwrite::No;
    // Here the name is taken from the start, before any write begins.
    auto written = atomic_write(target, "mine", options);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().stage, AtomicWriteStage::TargetExists);

    // The name is taken between the choice and the rename.
    const fs::path late = dir / "late.md";
    // Overwrite::No still applies from above. The file appears after the temporary one is written,
    // so the refusal has to come from the final step itself, not from an earlier look at the
    // folder.
    options.before_rename = [&](const fs::path&) { dir.write("late.md", "appeared meanwhile"); };
    written = atomic_write(late, "mine", options);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().stage, AtomicWriteStage::TargetExists);
    EXPECT_EQ(read_text(late), "appeared meanwhile");
    EXPECT_EQ(read_text(target), "someone's file");
    // Neither refusal leaves its temporary file behind.
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"late.md", "taken.md"}));
}

TEST(AtomicWrite, TemporaryNamesFollowOneAnother)
{
    testing::TempDir dir;
    std::vector<std::string> temps;
    AtomicWriteOptions options;
    // The hook is the place to learn the temporary name, since a finished write leaves no such
    // file.
    options.before_rename = [&](const fs::path& temp) { temps.push_back(temp.filename().string()); };
    ASSERT_TRUE(atomic_write(dir / "notes.md", "1", options));
    ASSERT_TRUE(atomic_write(dir / "notes.md", "2", options));
    ASSERT_EQ(temps.size(), 2u);
    const std::string prefix = ".notes.md." + std::to_string(::getpid()) + ".";
    ASSERT_TRUE(temps[0].starts_with(prefix) && temps[1].starts_with(prefix));
    // Cuts off the prefix and the four characters of ".tmp". For process 4321,
    // ".notes.md.4321.7.tmp" has 20 characters and a prefix of 15, which leaves the single
    // character "7".
    const auto number = [&](const std::string& name) {
        return std::stoull(name.substr(prefix.size(), name.size() - prefix.size() - 4));
    };
    // The counter moves by one per write within the process, so two writes never share a temporary
    // name even for the same target.
    EXPECT_EQ(number(temps[1]), number(temps[0]) + 1);
}

TEST(AtomicWrite, FailureTexts)
{
    testing::TempDir dir;
    // The two functions word their failures differently, so each is checked with its own text,
    // here and for the missing folder below.
    EXPECT_EQ(write_file_atomically("/", "x").error().message(), "Invalid path: no parent directory");
    EXPECT_EQ(replace_file_atomically(dir / "..", "x").error().message(), "No parent directory for " + (dir / "..").string());
    auto no_folder = write_file_atomically(dir / "missing" / "a.md", "x");
    ASSERT_FALSE(no_folder);
    EXPECT_THAT(no_folder.error().message(), HasSubstr("No such file or directory (os error 2) at path \""));
    auto cannot_write = replace_file_atomically(dir / "missing" / "a.md", "x");
    EXPECT_THAT(cannot_write.error().message(), HasSubstr("Cannot write temp file "));
    // A file cannot be renamed onto a folder, so this write gets as far as the last step before it
    // fails.
    fs::create_directories(dir / "folder.md");
    auto onto_folder = write_file_atomically(dir / "folder.md", "x");
    ASSERT_FALSE(onto_folder);
    EXPECT_THAT(onto_folder.error().message(), HasSubstr("failed to persist temporary file: "));
}

// The journal entry of a finished write is emptied and serves the next one: writes one after
// another keep one entry, which names the temporary file while a write is in flight and nothing
// once it is done (a start would remove nothing through it).
TEST(AtomicWrite, TheJournalEntryOfAFinishedWriteServesTheNext)
{
    testing::TempDir dir;
    const fs::path journal = dir / "journal";
    // The setting belongs to the process, so it is reset at the end; otherwise later tests would
    // keep writing to a folder that is gone.
    set_temporary_journal_folder(journal);
    for (int round = 0; round < 3; ++round)
        ASSERT_TRUE(write_file_atomically(dir / "note.md", "version " + std::to_string(round)));
    // Three writes and one entry: the entry was reused, not added to.
    ASSERT_EQ(names_in(journal).size(), 1u);
    const fs::path entry = journal / names_in(journal).front();
    EXPECT_EQ(fs::file_size(entry), 0u);

    AtomicWriteOptions options;
    std::string named;
    options.before_rename = [&](const fs::path& temp) {
        // Read inside the hook because the entry names the temporary file only while the write is
        // in flight.
        named = read_text(entry);
        // The path is stored as absolute, so it stays right if a later start has another working
        // directory.
        EXPECT_EQ(named, fs::absolute(temp).native());
    };
    ASSERT_TRUE(atomic_write(dir / "note.md", "last", options));
    // Also proves that the hook ran, without which the comparison inside it would never have been
    // made.
    EXPECT_FALSE(named.empty());
    EXPECT_EQ(names_in(journal), std::vector<std::string>{entry.filename().string()});
    EXPECT_EQ(fs::file_size(entry), 0u);
    set_temporary_journal_folder({});
}

} // namespace
} // namespace ostrel
