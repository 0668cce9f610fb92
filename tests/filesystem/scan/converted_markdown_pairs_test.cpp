/*
 * Runs the listing over real folders and checks which Markdown copies it ties to a source file.
 */
#include "filesystem/scan/converted_markdown_pairs.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

using testing::TempDir;

TEST(ConvertedMarkdownPairs, ListsCopiesWhoseFrontMatterNamesTheirOriginalEarly)
{
    TempDir dir;
    dir.write("contract.md", "---\nid: doc_aaaaaaaaaaaa\nsource_file: contract.docx\n---\n\nText\n");
    // The 1100 filler characters push source_file past the first kilobyte, too late for this copy
    // to be listed.
    dir.write("late.md", "---\nid: doc_bbbbbbbbbbbb\nsummary: " + std::string(1100, 'x') +
                             "\nsource_file: late.pdf\n---\n\nText\n");
    // The upper-case extension, the missing source_file key and the subfolder each keep one file
    // out, which leaves contract.md alone.
    dir.write("upper.MD", "---\nsource_file: upper.rtf\n---\n");
    dir.write("plain.md", "---\ntitle: No source\n---\n");
    dir.write("sub/deep.md", "---\nsource_file: deep.odt\n---\n");

    auto pairs = list_converted_markdown_pairs(dir.path());
    ASSERT_TRUE(pairs) << pairs.error().message();
    ASSERT_EQ(pairs->size(), 1u);
    EXPECT_EQ(pairs->front().source_file, "contract.docx");
    EXPECT_EQ(pairs->front().markdown, dir / "contract.md");
}

TEST(ConvertedMarkdownPairs, MissingFolderIsAnError)
{
    TempDir dir;
    // The path is never created, so the failure comes from the directory read itself.
    auto pairs = list_converted_markdown_pairs(dir / "absent");
    ASSERT_FALSE(pairs);
    EXPECT_THAT(pairs.error().message(), ::testing::StartsWith("Failed to read directory: No such file or directory"));
}

} // namespace
} // namespace ostrel
