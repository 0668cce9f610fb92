/*
 * Tests how a document's title and category turn into a path, and how files are created and
 * renamed there. The naming rules are checked first on their own, then through real files in
 * temporary folders. Titles and categories are treated as text that may hold path syntax, so many
 * cases look for results that stay inside the folder and never take a name in use.
 */
#include <filesystem>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "filesystem/document_file_names.hpp"
#include "filesystem/document_files.hpp"
#include "filesystem/document_hash.hpp"
#include "filesystem/frontmatter_document.hpp"
#include "support/temp_dir.hpp"
#include "util/workspace_path.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ostrel::testing::read_text;

TEST(DocumentFileNames, Slugs)
{
    struct Case {
        std::string title;
        std::string slug;
    };
    // Spaces and underscores become one hyphen, while slashes, dots and other punctuation vanish
    // without one, so "A/B" gives "ab". Accents are folded, but a letter with no such folding is
    // dropped, as in "strae". In the last case the cut at 50 characters would end on the hyphen,
    // which is then removed, leaving 49.
    const Case cases[] = {
        {"Hello, World!", "hello-world"},
        {"Déjà vu", "deja-vu"},
        {"Ça va?", "ca-va"},
        {"snake_case  name", "snake-case-name"},
        {"  -- leading", "leading"},
        {"A/B", "ab"},
        {"../../etc/passwd", "etcpasswd"},
        {"/absolute\\path", "absolutepath"},
        {"Release 1.2 notes", "release-12-notes"},
        {"中文", "untitled"},
        {"---", "untitled"},
        {"", "untitled"},
        {"ŁÓDŹ Straße", "lodz-strae"},
        {std::string(60, 'a'), std::string(50, 'a')},
        {std::string(49, 'a') + " b", std::string(49, 'a')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(slugify_file_name(c.title), c.slug) << c.title;
}

TEST(DocumentFileNames, DatedNamesUseTheUtcDate)
{
    // At 23:30 UTC it is already 15 March in zones further east, so a name built from local time
    // would differ there.
    const UtcTime late_evening = std::chrono::sys_days{std::chrono::year{2026} / 3 / 14} + std::chrono::hours(23)
        + std::chrono::minutes(30);
    EXPECT_EQ(dated_file_name("Quarterly Report", late_evening), "2026-03-14-quarterly-report.md");
}

TEST(DocumentFileNames, UniqueNamesAreNumbered)
{
    testing::TempDir dir;
    EXPECT_EQ(*unique_file_name(dir / "free.md"), dir / "free.md");
    dir.write("notes.md", "");
    dir.write("notes-1.md", "");
    // The plain name and number 1 are taken, so the first free number is 2.
    EXPECT_EQ(*unique_file_name(dir / "notes.md"), dir / "notes-2.md");
    dir.write("contract.playbook.md", "");
    // The number goes before the whole ".playbook.md" ending, which keeps the file's kind
    // recognisable.
    EXPECT_EQ(*unique_file_name(dir / "contract.playbook.md"), dir / "contract-1.playbook.md");
    dir.write("README", "");
    EXPECT_EQ(*unique_file_name(dir / "README"), dir / "README-1.md");
    // A link to nothing still occupies its name, though a check that follows links would report
    // that no file exists.
    fs::create_symlink(dir / "nowhere", dir / "dangling.md");
    EXPECT_EQ(*unique_file_name(dir / "dangling.md"), dir / "dangling-1.md");
    EXPECT_EQ(unique_file_name(dir.path() / "..").error().message(), "Invalid filename");
}

TEST(DocumentFiles, CreatedDocumentsAreNumberedAndParseBack)
{
    testing::TempDir dir;
    DocumentFrontmatter record = new_created_frontmatter("Meeting notes");
    auto first = create_document_file(dir.path(), record, "Body\n");
    ASSERT_TRUE(first) << first.error().message();
    // The same record gives the same dated name, so the second file must take a number instead of
    // replacing the first.
    auto second = create_document_file(dir.path(), record, "Other\n");
    ASSERT_TRUE(second);
    EXPECT_THAT(first->filename().string(), MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}-meeting-notes\\.md"));
    EXPECT_EQ(second->filename().string(), first->stem().string() + "-1.md");
    auto parsed = parse_frontmatter(read_text(*first));
    ASSERT_TRUE(parsed);
    // What was written must read back as an equal record, so no field is lost or altered on the
    // way.
    EXPECT_EQ(parsed->frontmatter, record);
    EXPECT_EQ(parsed->body, "Body\n");
    // Compares the last six bytes, the length of "Other\n", because the frontmatter stands before
    // the body.
    EXPECT_EQ(read_text(*second).substr(read_text(*second).size() - 6), "Other\n");

    // Without a title the name falls back to "document".
    DocumentFrontmatter untitled = new_document_frontmatter();
    auto third = create_document_file(dir.path(), untitled, "");
    ASSERT_TRUE(third);
    EXPECT_THAT(third->filename().string(), HasSubstr("-document.md"));
}

TEST(DocumentFiles, CategoriesNeverLeaveTheRoot)
{
    testing::TempDir dir;
    const fs::path root = dir / "root";
    fs::create_directories(root);
    struct Case {
        const char* category;
        const char* folder; // below the root
    };
    // A ".." part is dropped and not resolved: "a/../../b" gives "a/b", where resolving it would
    // climb out of the root. A backslash is an ordinary character in a folder name here.
    const Case cases[] = {
        {"Legal/NDAs", "Legal/NDAs"},
        {"../../outside", "outside"},
        {"/etc", "etc"},
        {"a/../../b", "a/b"},
        {"..", ""},
        {"./x//y/", "x/y"},
        {"back\\slash", "back\\slash"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        DocumentFrontmatter record = new_created_frontmatter("Note");
        record.category = c.category;
        auto path = create_document_file(root, record, "x");
        ASSERT_TRUE(path) << path.error().message();
        // Both paths are made canonical, so links are followed and the real locations are
        // compared.
        EXPECT_TRUE(path_starts_with(fs::canonical(*path).native(), fs::canonical(root).native()));
        // The empty case is separate because appending an empty part adds a trailing slash, and
        // the paths would then compare unequal.
        EXPECT_EQ(path->parent_path(), std::string(c.folder).empty() ? root : root / c.folder);
    }
    EXPECT_FALSE(fs::exists(dir / "outside"));

    // A folder inside the root that links elsewhere is refused.
    fs::create_directories(dir / "elsewhere");
    // The category "escape" is a harmless name as text, so cleaning its parts cannot catch this;
    // the folder has to be resolved on disk.
    fs::create_directory_symlink(dir / "elsewhere", root / "escape");
    DocumentFrontmatter record = new_created_frontmatter("Note");
    record.category = "escape";
    auto refused = create_document_file(root, record, "x");
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.error().message(), HasSubstr("Refusing to create a document outside its workspace folder: "));
    // The refusal comes before anything is written through the link.
    EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
}

TEST(DocumentFiles, RenamesFollowTheTitle)
{
    testing::TempDir dir;
    const fs::path dated = dir.write("2026-03-14-old-title.md", "x");
    // This call only works out the new path and moves nothing, which is why the same dated file
    // can be used again below.
    EXPECT_EQ(*rename_document_file(dated, "New Title"), dir / "2026-03-14-new-title.md");
    // The title already gives the present name, so there is no rename to make.
    EXPECT_EQ(*rename_document_file(dir.write("notes.md", "x"), "Notes"), std::nullopt);
    EXPECT_EQ(*rename_document_file(dir.write("x.playbook.md", "x"), "Y"), dir / "y.playbook.md");
    // The leading part is kept for its 4-2-2 pattern alone; it need not be digits.
    EXPECT_EQ(*rename_document_file(dir.write("abcd-ef-gh-x.md", "x"), "Z"), dir / "abcd-ef-gh-z.md");
    EXPECT_EQ(*rename_document_file(dir.write("Report.MD", "x"), "Sales"), dir / "sales.MD");
    // A file without an extension gains ".md", while an existing one keeps its letter case, as
    // above.
    EXPECT_EQ(*rename_document_file(dir.write("plain", "x"), "Sales"), dir / "sales.md");
    dir.write("2026-03-14-new-title.md", "taken");
    // The wanted name is now taken by another file, so a number is added.
    EXPECT_EQ(*rename_document_file(dated, "New Title"), dir / "2026-03-14-new-title-1.md");
    EXPECT_EQ(rename_document_file(dir / "gone.md", "A").error().message(),
              "File does not exist: \"" + (dir / "gone.md").string() + "\"");

    // Now the file is really moved; the checks below show that the file holding the plain name was
    // left alone.
    auto moved = apply_document_rename(dated, "New Title");
    ASSERT_TRUE(moved) << moved.error().message();
    EXPECT_EQ(*moved, dir / "2026-03-14-new-title-1.md");
    EXPECT_EQ(read_text(dir / "2026-03-14-new-title.md"), "taken");
    EXPECT_EQ(read_text(**moved), "x");
    EXPECT_FALSE(fs::exists(dated));
}

TEST(DocumentFiles, ContentHash)
{
    // The hash is the first 16 hex digits of the SHA-256 of the text.
    EXPECT_EQ(compute_content_hash("abc"), "ba7816bf8f01cfea");
    // Empty content gets a hash of the same length, not an empty string.
    EXPECT_EQ(compute_content_hash("").size(), 16u);
}

} // namespace
} // namespace ostrel
