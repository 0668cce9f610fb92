/*
 * Tests the path helpers in two groups: those that work on text alone, whose cases name folders
 * that need not exist, and those that ask the file system, which run in a temporary folder. The
 * text tests are mostly tables of input and expected result, with the input as the failure
 * message, so one wrong case does not hide the next. The LIKE pattern is checked twice, first as
 * text and then as a query on an SQLite database. The canonicalizing tests build a small tree of
 * folders and links and compare the answers with paths made from its resolved base.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include "support/temp_dir.hpp"
#include "util/os_error.hpp"
#include "util/workspace_path.hpp"

namespace ostrel {
namespace {

TEST(WorkspacePath, NormalizeRemovesVerbatimPrefixesOnly)
{
    struct Case {
        const char* text;
        const char* normalized;
    };
    // Without the C++ escapes the first text is \\?\C:\Docs\a.md, which loses its first four
    // characters. In the UNC form the longer prefix becomes the two backslashes that begin a share
    // name. Lower-case "unc" is not that form, so there just the four characters go. Doubled
    // separators and "." stay, because normalizing does no other tidying.
    const Case cases[] = {
        {"\\\\?\\C:\\Docs\\a.md", "C:\\Docs\\a.md"},
        {"\\\\?\\UNC\\srv\\share\\a.md", "\\\\srv\\share\\a.md"},
        {"\\\\?\\UNC\\", "\\\\"},
        {"\\\\?\\unc\\srv", "unc\\srv"},
        {"//?/C:/x", "//?/C:/x"},
        {"/home/me/a\\b.md", "/home/me/a\\b.md"}, // a backslash is part of the name here
        {"/home//me/./", "/home//me/./"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalize_path_string(c.text), c.normalized) << c.text;
}

TEST(WorkspacePath, Components)
{
    using Parts = std::vector<std::string_view>;
    // A leading run of slashes becomes one "/" component, while empty parts and "." are dropped.
    // ".." has to stay: if "a" is a link to a folder elsewhere, "a/../b" and "b" name different
    // files.
    EXPECT_EQ(path_components("/home//me/./docs/"), (Parts{"/", "home", "me", "docs"}));
    EXPECT_EQ(path_components("a/../b"), (Parts{"a", "..", "b"}));
    EXPECT_EQ(path_components("//x"), (Parts{"/", "x"}));
    EXPECT_EQ(path_components(""), Parts{});
}

TEST(WorkspacePath, FindRootIsComponentWiseAndPrefersTheLongestStoredRoot)
{
    // One root lies inside another, so some paths have two candidates, and one is stored with a
    // trailing slash to show that the answer is the stored text and not a tidied one.
    const std::vector<std::string> roots = {"/work", "/work/notes", "/home/me/"};
    struct Case {
        const char* path;
        const char* root; // null: no root
    };
    // "/work/notebook" begins with the characters "/work/note", but its second name is not
    // "notes", so "/work" holds it. "/workshop" shares no whole component with "/work" and gets no
    // root. A root also holds itself.
    const Case cases[] = {
        {"/work/a.md", "/work"},
        {"/work//sub/./b.md", "/work"},
        {"/work/notes/a.md", "/work/notes"},
        {"/work/notebook/a.md", "/work"},
        {"/workshop/a.md", nullptr},
        {"/Work/a.md", nullptr}, // case-sensitive
        {"/home/me/x/y.md", "/home/me/"},
        {"/work", "/work"},
        {"relative/a.md", nullptr},
    };
    for (const Case& c : cases) {
        auto root = find_root_for_path(c.path, roots);
        // The null case needs its own branch, since making a std::string from a null pointer is
        // undefined.
        if (c.root)
            EXPECT_EQ(root, std::optional<std::string>(c.root)) << c.path;
        else
            EXPECT_FALSE(root) << c.path;
    }
    // Equal stored lengths: the later root wins, in its stored form.
    const std::vector<std::string> ties = {"/a/b/", "/a//b"};
    // Both roots are five characters long and have the components "/", "a" and "b", so length
    // cannot decide between them.
    EXPECT_EQ(find_root_for_path("/a/b/c.md", ties), "/a//b");
    // An empty root holds nothing.
    EXPECT_FALSE(find_root_for_path("/a", std::vector<std::string>{""}));
}

TEST(WorkspacePath, RelativeFolderInRoot)
{
    const std::vector<std::string> roots = {"/docs", "/docs/inner"};
    // The root goes from the front and the file name from the end: "/docs/a/b/c.md" leaves "a/b".
    EXPECT_EQ(relative_folder_in_root("/docs/a/b/c.md", roots), "a/b");
    // A file directly in the root gives an empty string, which callers must tell apart from no
    // value, the answer for a path outside the roots.
    EXPECT_EQ(relative_folder_in_root("/docs/c.md", roots), "");
    // Both roots hold this file, and the folder is counted from the inner one; from "/docs" it
    // would be "inner/x".
    EXPECT_EQ(relative_folder_in_root("/docs/inner/x/c.md", roots), "x");
    // The root itself has no file name below the root to take off, so there is no folder to give,
    // although find_root_for_path accepts a root as lying in itself.
    EXPECT_FALSE(relative_folder_in_root("/docs", roots));
    EXPECT_FALSE(relative_folder_in_root("/elsewhere/c.md", roots));
}

TEST(WorkspacePath, PathsCompareCaseSensitively)
{
    EXPECT_TRUE(paths_equal("\\\\?\\/docs/a.md", "/docs/a.md"));
    EXPECT_FALSE(paths_equal("/docs/A.md", "/docs/a.md"));
    // The normalized texts are compared, not the components, so a trailing slash makes a
    // difference here although path_components would drop it.
    EXPECT_FALSE(paths_equal("/docs/a.md/", "/docs/a.md"));
}

TEST(WorkspacePath, DisplayFileName)
{
    EXPECT_EQ(display_file_name("/docs/notes.md"), "notes.md");
    EXPECT_EQ(display_file_name("/docs/sub/"), "sub");
    // ".." and "/" hold no name that could be shown, so the whole path comes back and the caller
    // still has a text to display.
    EXPECT_EQ(display_file_name("/docs/.."), "/docs/..");
    EXPECT_EQ(display_file_name("/"), "/");
    EXPECT_EQ(display_file_name("a\\b.md"), "a\\b.md");
}

TEST(WorkspacePath, SplitFileExtension)
{
    struct Case {
        const char* name;
        const char* stem;
        const char* extension; // null: none
    };
    // "playbook.md" counts as one extension in either letter case, provided a stem is left:
    // ".playbook.md" would have none, so it is split at its last dot like other names. A final dot
    // gives an empty extension, which is not the same as none, and a dot at the very start begins
    // no extension.
    const Case cases[] = {
        {"contract.playbook.md", "contract", "playbook.md"},
        {"X.PLAYBOOK.MD", "X", "PLAYBOOK.MD"},
        {".playbook.md", ".playbook", "md"},
        {"archive.tar.gz", "archive.tar", "gz"},
        {"notes.", "notes", ""},
        {".env", ".env", nullptr},
        {"README", "README", nullptr},
        {"", "", nullptr},
    };
    for (const Case& c : cases) {
        const FileNameParts parts = split_file_extension(c.name);
        EXPECT_EQ(parts.stem, c.stem) << c.name;
        if (c.extension)
            EXPECT_EQ(parts.extension, std::optional<std::string_view>(c.extension)) << c.name;
        else
            EXPECT_FALSE(parts.extension) << c.name;
    }
}

TEST(WorkspacePath, PlaybookFileNames)
{
    EXPECT_TRUE(is_playbook_file_name("contract.playbook.md"));
    EXPECT_TRUE(is_playbook_file_name("X.PLAYBOOK.MD"));
    // The rule matches split_file_extension: something must stand before ".playbook.md", and that
    // ending must close the name.
    EXPECT_FALSE(is_playbook_file_name(".playbook.md"));
    EXPECT_FALSE(is_playbook_file_name("contract.playbook.md.bak"));
}

TEST(WorkspacePath, FolderLikePattern)
{
    struct Case {
        const char* folder;
        const char* trimmed;
        const char* pattern;
    };
    // Trailing slashes go first, then a backslash is put before each %, _ and backslash of the
    // folder, and "/%" is added last, so that its % stays a wildcard. "/" remains as the folder
    // but adds no second slash to the pattern; "//" is trimmed to nothing and gives the same
    // pattern.
    const Case cases[] = {
        {"/docs/100%_done/", "/docs/100%_done", "/docs/100\\%\\_done/%"},
        {"/docs/a\\b//", "/docs/a\\b", "/docs/a\\\\b/%"},
        {"/", "/", "/%"},
        {"", "", "/%"},
        {"//", "", "/%"},
    };
    for (const Case& c : cases) {
        const FolderLikePattern like = build_folder_like_pattern(c.folder);
        EXPECT_EQ(like.folder, c.trimmed) << c.folder;
        EXPECT_EQ(like.pattern, c.pattern) << c.folder;
    }
}

// The pattern and prefix select exactly the paths under the folder in a real SQLite database:
// escaped wildcards match only themselves, and the prefix test keeps folders that differ in
// letter case apart, which LIKE alone does not.
TEST(WorkspacePath, FolderPatternSelectsInSqlite)
{
    testing::TempDir dir;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "index.db").c_str(), &db), SQLITE_OK);
    // ASSERT_EQ leaves the lambda and not the test, so a failing statement is reported and the
    // test body goes on.
    auto exec = [&](const char* sql) { ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; };
    exec("CREATE TABLE document_index (file_path TEXT NOT NULL UNIQUE)");
    // The rows are near misses of "/docs/100%_done/". An unescaped % would take "100X_done" and an
    // unescaped _ would take "100%Xdone". The folder's own path has no slash after it,
    // "100%_doneX" merely begins with the same name, and "/Docs" differs in letter case.
    for (const char* path : {"/docs/100%_done/a.md", "/docs/100%_done/sub/b.md", "/docs/100X_done/c.md",
                             "/docs/100%Xdone/d.md", "/docs/100%_done", "/docs/100%_doneX/e.md", "/Docs/100%_done/f.md",
                             "/docs/a\\b/g.md", "/docs/aXb/h.md"}) {
        sqlite3_stmt* insert = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO document_index (file_path) VALUES (?1)", -1, &insert, nullptr), SQLITE_OK);
        // SQLITE_TRANSIENT makes SQLite copy the text, so it need not outlive the call.
        sqlite3_bind_text(insert, 1, path, -1, SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_finalize(insert);
    }
    // Runs the query with or without the prefix test, so that the effect of LIKE alone can be
    // seen.
    auto select = [&](std::string_view folder, bool with_prefix) {
        const FolderLikePattern like = build_folder_like_pattern(folder);
        // LIKE has no escape character in SQLite unless an ESCAPE clause names one, so the pattern
        // depends on the added clause. Sorting makes the row order fixed; by default it goes by
        // bytes, which puts "/Docs" before "/docs".
        const std::string sql = std::string("SELECT file_path FROM document_index WHERE file_path LIKE ?1")
            + std::string(kLikeEscapeClause) + (with_prefix ? " AND substr(file_path, 1, length(?2)) = ?2" : "")
            + " ORDER BY file_path";
        sqlite3_stmt* query = nullptr;
        // EXPECT_EQ is needed here because ASSERT_EQ returns without a value, which a lambda
        // returning a vector cannot do.
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &query, nullptr), SQLITE_OK);
        sqlite3_bind_text(query, 1, like.pattern.c_str(), -1, SQLITE_TRANSIENT);
        // The second parameter exists just in the longer statement; binding it in the other would
        // be an index out of range.
        if (with_prefix)
            sqlite3_bind_text(query, 2, like.prefix.c_str(), -1, SQLITE_TRANSIENT);
        std::vector<std::string> paths;
        while (sqlite3_step(query) == SQLITE_ROW)
            paths.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)));
        sqlite3_finalize(query);
        return paths;
    };
    using Paths = std::vector<std::string>;
    EXPECT_EQ(select("/docs/100%_done/", true), (Paths{"/docs/100%_done/a.md", "/docs/100%_done/sub/b.md"}));
    EXPECT_EQ(select("/docs/a\\b", true), (Paths{"/docs/a\\b/g.md"}));
    // LIKE alone folds ASCII case and also takes the other folder.
    EXPECT_EQ(select("/docs/100%_done", false),
              (Paths{"/Docs/100%_done/f.md", "/docs/100%_done/a.md", "/docs/100%_done/sub/b.md"}));
    EXPECT_EQ(build_folder_like_pattern("/").prefix, "/");
    // sqlite3_close refuses while a statement is still open, which is why each one is finalized
    // right after its use.
    sqlite3_close(db);
}

TEST(WorkspacePath, CanonicalizeAndGuardPaths)
{
    testing::TempDir dir;
    // The temporary folder may itself lie behind a link, as /tmp does on macOS. Without resolving
    // it first, the expected paths would differ from the answers in their leading part.
    const auto base = std::filesystem::canonical(dir.path());
    std::filesystem::create_directories(base / "docs");
    dir.write("docs/a.md", "x");
    std::filesystem::create_symlink(base / "docs", base / "link");

    EXPECT_EQ(*canonicalize_path(base / "link" / "a.md"), base / "docs" / "a.md");
    auto missing = canonicalize_path(base / "nope");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "No such file or directory (os error 2)");

    EXPECT_EQ(resolve_guard_path(base / "docs" / "a.md"), base / "docs" / "a.md");
    // The part that exists is resolved, so "link" becomes "docs", and the missing rest
    // "new/sub/file.md" is added as it stands. This gives an answer for a file that is yet to be
    // created.
    EXPECT_EQ(resolve_guard_path(base / "link" / "new" / "sub" / "file.md"),
              std::filesystem::path(base.native() + "/docs/new/sub/file.md"));
    // ".." after a folder that does not exist gets no answer. Worked out as text, this path would
    // leave "docs" and end at x.md in the base folder.
    EXPECT_FALSE(resolve_guard_path(base / "docs" / "new" / ".." / ".." / "x.md"));
    // No leading part of this relative path exists, so there is nothing to resolve it from; the
    // absolute path in the next check at least has "/".
    EXPECT_FALSE(resolve_guard_path("no-such-folder-here/child/x.md"));
    EXPECT_EQ(resolve_guard_path("/no-such-top-folder/x.md"), std::filesystem::path("/no-such-top-folder/x.md"));
}

// canonicalize_path gives what the system's own resolution gives, answer and error, for every
// spelling of a path: links (absolute, relative, chained, looping, dangling), ".", "..", doubled
// and trailing separators, a file used as a folder; and it sees a folder renamed after an earlier
// answer.
TEST(WorkspacePath, CanonicalizeAgreesWithTheSystemsResolution)
{
    testing::TempDir dir;
    const auto base = std::filesystem::canonical(dir.path());
    std::filesystem::create_directories(base / "docs" / "deep");
    dir.write("docs/a.md", "x");
    dir.write("docs/deep/b.md", "y");
    // The first argument is the target and is stored as written. A relative target counts from the
    // folder holding the link, so "file-link.md" finds the "a.md" beside it, and "chain" reaches
    // "docs" by way of "link".
    std::filesystem::create_symlink(base / "docs", base / "link");
    std::filesystem::create_symlink("docs/deep", base / "relative");
    std::filesystem::create_symlink("link", base / "chain");
    std::filesystem::create_symlink("a.md", base / "docs" / "file-link.md");
    std::filesystem::create_symlink("loop-b", base / "loop-a");
    std::filesystem::create_symlink("loop-a", base / "loop-b");
    std::filesystem::create_symlink("gone", base / "dangling");

    // Some of these go wrong if the path is tidied as text: "nope/../docs/a.md" would become a
    // file that exists, while the system looks for "nope" first and fails. "docs/a.md/.." likewise
    // fails because a.md is no folder.
    const std::vector<std::string> spellings = {
        "docs/a.md",          "link/a.md",           "relative/b.md",     "chain/deep/b.md",
        "docs/file-link.md",  "docs/./deep/../a.md", "docs//deep///b.md", "docs/deep/",
        "link/deep/..",       "loop-a",              "dangling",          "docs/a.md/x.md",
        "docs/a.md/..",       "nope/../docs/a.md",   "docs/missing.md",   "",
    };
    for (const std::string& spelling : spellings) {
        SCOPED_TRACE(spelling);
        // Joining an empty spelling to the base would name the base folder, which exists, so the
        // empty path is built separately.
        const std::filesystem::path path = spelling.empty() ? std::filesystem::path() : base / spelling;
        std::error_code error;
        // This overload reports failure through the error code instead of throwing, so refusals
        // can be compared as well as answers.
        const std::filesystem::path expected = std::filesystem::canonical(path, error);
        auto resolved = canonicalize_path(path);
        if (error) {
            ASSERT_FALSE(resolved);
            EXPECT_EQ(resolved.error().message(), os_error_text(error));
        } else {
            ASSERT_TRUE(resolved) << resolved.error().message();
            EXPECT_EQ(*resolved, expected);
        }
    }

    // A relative path is resolved against the working folder.
    const auto before = std::filesystem::current_path();
    // The working folder belongs to the whole process, so it is set back before the first
    // assertion that could leave the test.
    std::filesystem::current_path(base / "docs");
    auto relative = canonicalize_path("deep/../a.md");
    std::filesystem::current_path(before);
    ASSERT_TRUE(relative);
    EXPECT_EQ(*relative, base / "docs" / "a.md");

    // Nothing is kept between calls: a folder renamed meanwhile is seen at once.
    ASSERT_EQ(*canonicalize_path(base / "link" / "deep" / "b.md"), base / "docs" / "deep" / "b.md");
    // After the rename a link takes the old name, so the same spelling still resolves but now ends
    // in "moved". An answer remembered from the call before would still say "deep".
    std::filesystem::rename(base / "docs" / "deep", base / "docs" / "moved");
    std::filesystem::create_symlink("moved", base / "docs" / "deep");
    EXPECT_EQ(*canonicalize_path(base / "link" / "deep" / "b.md"), base / "docs" / "moved" / "b.md");
}

} // namespace
} // namespace ostrel
