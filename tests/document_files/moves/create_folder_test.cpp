// create_folder through the dispatcher: plain folder paths below a configured root are made
// (again and again), anything that could leave the root is refused, and the root is tested first.

#include <gtest/gtest.h>

#include "document_files/moves/moves_test_support.hpp"

namespace ostrel::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Two rounds send the same request, so the second one meets folders that already exist and must
// still succeed with the same answer.
TEST(CreateFolderTest, CreatesEveryLevelAndAnswersThePathAsReceived)
{
    MovesApp app;
    for (int round = 0; round < 2; ++round) {
        auto answer = app.call("create_folder", {{"rootPath", app.root_text()}, {"relativePath", "Clients/2025"}});
        ASSERT_TRUE(answer.ok) << answer.value;
        EXPECT_EQ(answer.value, json("Clients/2025"));
    }
    EXPECT_TRUE(fs::is_directory(app.root() / "Clients" / "2025"));

    // The answer keeps the request's spelling while the disk gets the collapsed path: "a/./b//c"
    // makes a, then b, then c.
    auto dotted = app.call("create_folder", {{"rootPath", app.root_text()}, {"relativePath", "a/./b//c"}});
    ASSERT_TRUE(dotted.ok) << dotted.value;
    EXPECT_EQ(dotted.value, json("a/./b//c"));
    EXPECT_TRUE(fs::is_directory(app.root() / "a" / "b" / "c"));
}

TEST(CreateFolderTest, RefusesPathsThatAreNotPlainNames)
{
    MovesApp app;
    // The rule is about the spelling, not about where the path ends: "a/../b" would stay below the
    // root and is still refused, and a leading "./" is refused although "a/./b" passes above.
    // U+3000 is the ideographic space, so blank names are not judged by ASCII spaces alone.
    for (const char* relative : {"", "   ", "\t\u3000", ".", "./x", "..", "../x", "a/../b", "a/..", "/abs", "//x"}) {
        auto answer = app.call("create_folder", {{"rootPath", app.root_text()}, {"relativePath", relative}});
        EXPECT_EQ(answer.refusal(), "Invalid folder path") << "'" << relative << "'";
    }
    // An empty root shows that no refusal came late, for example after the "a" of "a/../b" had
    // been made.
    EXPECT_TRUE(fs::is_empty(app.root()));
}

TEST(CreateFolderTest, TheRootIsTestedFirst)
{
    MovesApp app;
    fs::create_directories(app.root() / "inner");
    // "../x" is a bad folder path as well, yet it gets the same root refusal as "ok", which proves
    // the order of the two tests. Lying below a registered root does not make "inner" a root.
    for (const char* relative : {"ok", "../x"}) {
        auto answer = app.call("create_folder", {{"rootPath", app.root_text("inner")}, {"relativePath", relative}});
        EXPECT_EQ(answer.refusal(), "Path is not a registered workspace root: inner");
    }
    EXPECT_FALSE(fs::exists(app.root() / "inner" / "ok"));
}

} // namespace
} // namespace ostrel::testing
