// Converted Markdown beside its source: the free name for a new copy, and the pairs found again
// through the dispatcher with JSON arguments.

#include <gtest/gtest.h>

#include "convert/converted_copies/converted_copies.hpp"
#include "convert_fixture.hpp"

namespace ostrel::convert {
namespace {

namespace fs = std::filesystem;

// Markdown with the front matter of an earlier conversion. The source_file key holds what ties the
// copy to its source, a bare file name here and not a path; the body plays no part in these tests.
std::string converted_copy(const std::string& source_file)
{
    return "---\nid: doc_0123456789ab\ncreated: 2024-05-01T10:00:00Z\nmodified: 2024-05-01T10:00:00Z\nsource_file: " +
           source_file + "\n---\n\nBody.\n";
}

// Adds nothing to the fixture; deriving from it gives these tests a suite name of their own.
class ConvertedCopiesTest : public testing::ConvertTest {};

TEST_F(ConvertedCopiesTest, FreeNamesBesideTheSource)
{
    const auto source = home.write("workspace/report.docx", "x");
    EXPECT_EQ(find_free_markdown_name(source).value(), workspace() / "report.md");
    home.write("workspace/report.md", "x");
    EXPECT_EQ(find_free_markdown_name(source).value(), workspace() / "report-2.md");
    // With report.md written above, this takes every name up to -98, so -99 is the last one left.
    for (int number = 2; number <= 98; ++number)
        home.write("workspace/report-" + std::to_string(number) + ".md", "x");
    EXPECT_EQ(find_free_markdown_name(source).value(), workspace() / "report-99.md");
    home.write("workspace/report-99.md", "x");
    // Now report.md and report-2 to report-99 all exist, 99 names in total, and the search gives
    // an error instead of trying -100.
    auto full = find_free_markdown_name(source);
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error().message(), "Could not find a free markdown filename next to 'report' (tried up to -99)");

    // The number goes before the inner .playbook suffix, giving supply-2.playbook.md and not
    // supply.playbook-2.md, so the copy keeps its double ending.
    const auto playbook = home.write("workspace/supply.playbook.html", "x");
    home.write("workspace/supply.playbook.md", "x");
    EXPECT_EQ(find_free_markdown_name(playbook).value(), workspace() / "supply-2.playbook.md");

    // The lone byte E9 is not valid UTF-8, so the stem cannot be used and the name falls back to
    // file.md.
    const auto odd = home.write(std::string("workspace/caf\xE9.pdf"), "x");
    EXPECT_EQ(find_free_markdown_name(odd).value(), workspace() / "file.md");

    auto root = find_free_markdown_name("/");
    ASSERT_FALSE(root);
    EXPECT_EQ(root.error().message(), "Source path has no parent directory");
}

TEST_F(ConvertedCopiesTest, FindConvertedMarkdown)
{
    home.write("workspace/report.docx", "x");
    home.write("workspace/a-report.md", converted_copy("report.docx"));
    // The key names notes.docx, yet the lookup below expects null: a file ending in .MD is not
    // taken as Markdown.
    home.write("workspace/NOTES.MD", converted_copy("notes.docx"));
    // The long key pushes source_file more than 1,100 characters into the file, and the lookup is
    // expected not to reach it there.
    home.write("workspace/late.md", "---\nid: doc_0123456789ab\n" + std::string(1100, 'k') + ": x\nsource_file: late.docx\n---\n");
    // The key says Case.docx and the lookup asks for case.docx, so this pins that names are
    // compared with their case.
    home.write("workspace/case.md", converted_copy("Case.docx"));
    home.write("workspace/gone.md", converted_copy("gone.pdf"));

    const auto found = ok("find_converted_markdown", {{"sourcePath", (workspace() / "report.docx").string()}});
    EXPECT_EQ(found, (workspace() / "a-report.md").string());
    for (const char* name : {"notes.docx", "late.docx", "case.docx"})
        EXPECT_TRUE(ok("find_converted_markdown", {{"sourcePath", (workspace() / name).string()}}).is_null()) << name;
    EXPECT_EQ(ok("find_converted_markdown", {{"sourcePath", (workspace() / "gone.pdf").string()}}),
              (workspace() / "gone.md").string())
        << "the source need not exist";
    EXPECT_EQ(refused("find_converted_markdown", {{"sourcePath", "/"}}), "Invalid source path");
    // The source itself may be missing, as above, but its folder must be readable, since that is
    // where copies are looked for.
    EXPECT_EQ(refused("find_converted_markdown", {{"sourcePath", (home / "missing/x.pdf").string()}}),
              "Failed to read directory: No such file or directory (os error 2)");
}

TEST_F(ConvertedCopiesTest, ListSourcePairs)
{
    home.write("workspace/report.docx", "x");
    home.write("workspace/one.md", converted_copy("report.docx"));
    home.write("workspace/two.md", converted_copy("report.docx"));
    // No pair is expected for this one: unlike the lookup of a single copy, the listing leaves out
    // copies whose source is gone.
    home.write("workspace/orphan.md", converted_copy("deleted.pdf"));
    home.write("workspace/plain.md", "# No front matter\n");
    // The copy in the subfolder is not paired with the report one level up.
    home.write("workspace/sub/deep.md", converted_copy("report.docx"));

    auto pairs = ok("list_source_pairs", {{"folder", workspace().string()}});
    ASSERT_TRUE(pairs.is_array());
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& pair : pairs)
        got.emplace_back(pair[0], pair[1]);
    // Sorted because the test does not rely on the order in which the command lists the pairs.
    std::sort(got.begin(), got.end());
    const std::string source = (workspace() / "report.docx").string();
    // Each pair is the source and then the copy, as full paths; one source with two copies gives
    // two pairs.
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{{source, (workspace() / "one.md").string()},
                                                                      {source, (workspace() / "two.md").string()}}));
    EXPECT_EQ(refused("list_source_pairs", {{"folder", (home / "missing").string()}}),
              "Failed to read directory: No such file or directory (os error 2)");
}

} // namespace
} // namespace ostrel::convert
