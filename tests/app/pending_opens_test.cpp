// The two process-wide queues and what a command line contributes to them.

#include <gtest/gtest.h>

#include "app/launch_paths.hpp"
#include "app/pending_opens.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

using testing::TempDir;

TEST(PendingOpensTest, OpensKeepArrivalOrderAndDuplicatesAndATakeEmptiesTheQueue)
{
    // The queue outlives a single test, so whatever earlier code in this process left in it is
    // thrown away first.
    take_pending_opens();
    push_pending_open("/w/b.md");
    push_pending_open("/w/a.md");
    push_pending_open("/w/b.md");
    EXPECT_EQ(take_pending_opens(), (std::vector<std::filesystem::path>{"/w/b.md", "/w/a.md", "/w/b.md"}));
    EXPECT_TRUE(take_pending_opens().empty());
}

// The limit counts links that were kept, not pushes: the repeated first link takes no place, the
// two spellings of a.example take two, and the loop's 14 links (2 to 15) bring the queue to 16.
// The next push is dropped, and the oldest links stay.
TEST(PendingOpensTest, DeepLinksStopAtSixteenAndDropExactDuplicates)
{
    take_pending_deeplinks();
    push_pending_deeplink("ostrel://import?url=https://a.example/1");
    push_pending_deeplink("ostrel://import?url=https://a.example/1");
    push_pending_deeplink("ostrel://import?url=https://A.example/1"); // another letter case is another link
    std::vector<std::string> expected = {"ostrel://import?url=https://a.example/1", "ostrel://import?url=https://A.example/1"};
    for (int index = 2; index < 16; ++index) {
        auto link = "ostrel://import?url=https://b.example/" + std::to_string(index);
        push_pending_deeplink(link);
        expected.push_back(link);
    }
    push_pending_deeplink("ostrel://import?url=https://c.example/the-17th");
    EXPECT_EQ(take_pending_deeplinks(), expected);
    EXPECT_TRUE(take_pending_deeplinks().empty());

    // This link was already in the batch just taken, so duplicates are looked for only among links
    // still waiting.
    push_pending_deeplink("ostrel://import?url=https://a.example/1");
    EXPECT_EQ(take_pending_deeplinks().size(), 1u) << "a take makes room again";
}

TEST(LaunchPathsTest, OnlyExistingPathsThatAreNoFlagsAreKeptInOrder)
{
    TempDir work;
    work.write("notes.md", "n");
    work.write("-dash.md", "d");
    work.write("folder/inner.md", "i");
    auto base = work.path();

    std::vector<std::string> arguments = {
        "-",                                  // a lone hyphen
        "--verbose",                          // a flag
        "",                                   // empty: never exists
        "notes.md",                           // relative: resolved against the base
        "-dash.md",                           // begins with "-": dropped although it exists
        (work / "-dash.md").string(),         // the same file, absolute: kept
        "folder",                             // a folder is kept like a file
        "./folder/../notes.md",               // "." dropped, ".." kept (it may cross a link)
        "missing.md",
        (work / "notes.md").string(),         // duplicates stay
    };
    auto paths = collect_launch_paths(arguments, base);
    // Paths compare element by element, not by the file they lead to, so "folder/../notes.md"
    // differs from "notes.md" and the test fails if the ".." is resolved away.
    std::vector<std::filesystem::path> expected = {
        base / "notes.md", base / "-dash.md", base / "folder", base / "folder/../notes.md", base / "notes.md"};
    EXPECT_EQ(paths, expected);
}

TEST(LaunchPathsTest, RelativeArgumentsNeedAFolderToResolveAgainst)
{
    TempDir work;
    work.write("notes.md", "n");
    std::vector<std::string> arguments = {"notes.md", (work / "notes.md").string()};
    // With an empty base the relative name is dropped, not looked up in the process's current
    // folder; the absolute path needs no base.
    EXPECT_EQ(collect_launch_paths(arguments, std::filesystem::path()),
              (std::vector<std::filesystem::path>{work / "notes.md"}));
    // Here the base is a folder that was never created: joined to it, "notes.md" does not exist
    // and falls out, which leaves the absolute path as the one result.
    EXPECT_TRUE(collect_launch_paths(arguments, work / "elsewhere").size() == 1) << "notes.md is not in that folder";
}

TEST(LaunchPathsTest, DeepLinksAreTheArgumentsOfTheOstrelScheme)
{
    std::vector<std::string> arguments = {"ostrel://import?url=https%3A%2F%2Fa.example", "OSTREL://import?url=x",
                                          "/home/u/ostrel://x", "ostrelx://import", "notes.md", "ostrel:"};
    // The scheme must start the argument, in either letter case, and end at the colon: "ostrelx:"
    // fails, while a bare "ostrel:" passes with nothing after it. Links come back as given, with
    // percent escapes and capitals untouched.
    EXPECT_EQ(collect_launch_deeplinks(arguments),
              (std::vector<std::string>{"ostrel://import?url=https%3A%2F%2Fa.example", "OSTREL://import?url=x", "ostrel:"}));
}

} // namespace
} // namespace ostrel
