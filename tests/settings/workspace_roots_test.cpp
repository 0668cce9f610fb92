// The workspace root helpers on real folders: "~" expansion, resolution, the checks of a new
// root, and the indexing question.

#include <pwd.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include "settings/workspace_roots.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

// Builds a small folder tree for each test. `temp` must stay declared before `base`, because
// members are initialised in that order and `base` is computed from the folder.
class WorkspaceRootsTest : public ::testing::Test {
protected:
    // The helpers answer canonical paths, so the expected ones must start from a canonical base.
    // Otherwise a symbolic link on the way to the temporary folder would make equal folders
    // compare unequal.
    WorkspaceRootsTest() : base(fs::canonical(temp.path()).string())
    {
        // "notes" and "Notes" differ in case alone, so the tests need a file system that tells
        // them apart. "back\\slash" is one folder whose name holds a backslash, not two nested
        // ones.
        for (const char* folder : {"work/notes", "work/Notes", "other", "a/b", "back\\slash"})
            fs::create_directories(fs::path(base) / folder);
        temp.write("file.md", "x");
    }

    std::string at(const std::string& relative) const { return base + "/" + relative; }

    // Turns both outcomes of validate_new_root into one string, so that a table can hold refusals
    // and accepted paths side by side. The "accepted " prefix keeps a path from being mistaken for
    // an error.
    std::string refusal(const std::vector<WorkspaceRoot>& existing, const std::string& path) const
    {
        auto checked = validate_new_root(existing, path);
        if (auto* error = std::get_if<RootError>(&checked))
            return format_root_error(*error);
        return "accepted " + std::get<std::string>(checked);
    }

    testing::TempDir temp;
    std::string base;
};

TEST_F(WorkspaceRootsTest, HomePrefixExpandsLikeTheShell)
{
    // The home folder is passed in, so these results do not depend on the account that runs the
    // test.
    const std::optional<fs::path> home("/home/u");
    EXPECT_EQ(expand_home_prefix("~", home), fs::path("/home/u"));
    EXPECT_EQ(expand_home_prefix("~/", home), fs::path("/home/u"));
    EXPECT_EQ(expand_home_prefix("~/Notes", home), fs::path("/home/u/Notes"));
    // Repeated "~/" at the start collapses to one home folder. In "~/~draft" below, the second "~"
    // is part of a name and stays.
    EXPECT_EQ(expand_home_prefix("~/~/Notes", home), fs::path("/home/u/Notes"));
    EXPECT_EQ(expand_home_prefix("~//Notes", home), fs::path("/home/u/Notes"));
    EXPECT_EQ(expand_home_prefix("~/~draft", home), fs::path("/home/u/~draft"));
    EXPECT_EQ(expand_home_prefix("/abs/~", home), fs::path("/abs/~"));
    // Without a home folder the text comes back unchanged, and it is resolve_root_path that turns
    // this into an error.
    EXPECT_EQ(expand_home_prefix("~/Notes", std::nullopt), fs::path("~/Notes"));

    // "~name" is that user's home, never a folder `name` in one's own.
    struct passwd* me = ::getpwuid(::getuid());
    ASSERT_NE(me, nullptr);
    // The folder comes from the account's own entry, not from the `home` argument, which names
    // another folder here.
    EXPECT_EQ(expand_home_prefix(std::string("~") + me->pw_name + "/x", home), fs::path(me->pw_dir) / "x");
    EXPECT_EQ(expand_home_prefix("~no-such-user-here/x", home), fs::path("~no-such-user-here/x"));
}

TEST_F(WorkspaceRootsTest, ResolvingGivesTheCanonicalFolderOrTheReason)
{
    // The ".." step and the closing slash are both gone from the canonical answer.
    EXPECT_EQ(*resolve_root_path(at("work/../work/notes/")), at("work/notes"));
    EXPECT_EQ(*resolve_root_path("~/work/notes", fs::path(base)), at("work/notes"));
    EXPECT_EQ(*resolve_root_path("~", fs::path(base)), base);

    auto no_home = resolve_root_path("~/Notes", std::nullopt);
    ASSERT_FALSE(no_home);
    EXPECT_EQ(no_home.error().message(), "Could not find home directory");
    // A user that does not exist gives the same message as a missing home folder, even though a
    // home is passed here.
    auto unknown_user = resolve_root_path("~no-such-user-here/x", fs::path(base));
    ASSERT_FALSE(unknown_user);
    EXPECT_EQ(unknown_user.error().message(), "Could not find home directory");

    auto missing = resolve_root_path(at("missing"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(),
              "Failed to resolve path '" + at("missing") + "': No such file or directory (os error 2)");
}

TEST_F(WorkspaceRootsTest, NewRootsAreCheckedInOrder)
{
    // "gone" is not on disk, "work" serves the duplicate and the inner folder, and "a/b" serves
    // the case where the new root would contain an old one.
    const std::vector<WorkspaceRoot> roots = {{at("gone"), true}, {at("work"), false}, {at("a/b"), true}};
    struct Case {
        std::string path;
        std::string expected;
    };
    // Messages name the path as it was given: "work/" is reported with its slash although it is
    // matched to the root "work".
    const Case cases[] = {
        {at("nowhere"), "Path does not exist: " + at("nowhere")},
        {at("file.md"), "Path is not a directory: " + at("file.md")},
        {at("work/"), "Root already exists: " + at("work/")},
        {at("work/notes"), "Nested root: " + at("work/notes") + " is inside existing root " + at("work")},
        {at("a"), "Nested root: " + at("a") + " contains existing root " + at("a/b")},
        // A deleted root takes no part, so a folder inside it may be added.
        {at("other"), "accepted " + at("other")},
        {at("back\\slash"), "accepted " + at("back\\slash")},
    };
    for (const auto& test_case : cases)
        EXPECT_EQ(refusal(roots, test_case.path), test_case.expected) << test_case.path;

    // Case and backslashes name other folders here.
    EXPECT_EQ(refusal({{at("work/notes"), false}}, at("work/Notes")), "accepted " + at("work/Notes"));
    // If backslashes were read as separators, this path would match the existing root. It is
    // looked up as "slash" inside "back", which does not exist.
    EXPECT_EQ(refusal({{at("back\\slash"), false}}, at("back/slash")), "Path does not exist: " + at("back/slash"));
}

TEST_F(WorkspaceRootsTest, TheLongestRootDecidesIndexing)
{
    // A document in a/b lies under two roots with opposite settings, and the longer one, a/b, must
    // win whatever the order of the list.
    const std::vector<WorkspaceRoot> roots = {{at("a"), false}, {at("a/b"), true}, {at("gone"), true}};
    auto resolved = resolve_roots(roots);
    // The root that is missing on disk is dropped, which leaves two of the three.
    ASSERT_EQ(resolved.size(), 2u);
    EXPECT_TRUE(is_path_indexing_enabled(resolved, at("a/b/doc.md"))); // a file that does not exist
    EXPECT_FALSE(is_path_indexing_enabled(resolved, at("a/doc.md")));
    EXPECT_FALSE(is_path_indexing_enabled(resolved, at("other/doc.md")));
    EXPECT_FALSE(is_path_indexing_enabled(resolved, at("gone/doc.md")));
    // should_index_path takes the roots as configured and needs no resolve_roots call before it.
    EXPECT_FALSE(should_index_path({{at("a/b"), false}}, at("a/b/doc.md")));
    // The ".." in the path is worked out before the comparison, although x.md itself does not
    // exist.
    EXPECT_TRUE(should_index_path({{at("work/notes"), true}}, at("work/notes/../notes/x.md")));
    EXPECT_FALSE(should_index_path({{at("work/notes"), true}}, at("work/Notes/x.md")));
}

} // namespace
} // namespace ostrel
