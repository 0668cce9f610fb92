// The document intake that start-up registers: the workspace scanner's Markdown files, and a file
// brought into the document index with an id minted into it, only inside a workspace root.

#include <algorithm>

#include <gtest/gtest.h>

#include "app/pending_opens.hpp"
#include "app/setup_app.hpp"
#include "database/database.hpp"
#include "database/vector_extension.hpp"
#include "indexing/document_intake.hpp"
#include "support/database_probe.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

using testing::TempDir;

TEST(WorkspaceDocumentIntakeTest, StartUpRegistersTheScannerAndTheGuardedIndexing)
{
    TempDir home;
    // Two Markdown files with different extensions, one of them in a subfolder, should be found.
    // The picture has the wrong type, and the stray note lies outside the root.
    home.write("ws/plain.md", "# Plain\n\nNo front matter yet.\n");
    home.write("ws/notes/inner.markdown", "Inner.\n");
    home.write("ws/picture.png", "not a note");
    home.write("outside/stray.md", "Outside every root.\n");
    // The canonical path has its symbolic links resolved, so the settings, the scan and the
    // database query below all spell the root the same way.
    const auto root = std::filesystem::canonical(home / "ws");
    // Written before start-up, so that the workspace root is already in the settings when the app
    // is set up.
    home.write("data/settings.yaml", "workspaces:\n  roots:\n    - path: \"" + root.string() + "\"\n      indexing: true\n");
    // The pending opens and deeplinks are reached through free functions, not through the App, so
    // both are emptied first to keep earlier leftovers out of this start-up.
    take_pending_opens();
    take_pending_deeplinks();
    register_vector_extension();
    App app(std::make_unique<QueueMainLoop>(), AppPaths{home / "data", home / "config", ""}, {}, home.path());
    auto started = setup_app(app);
    ASSERT_TRUE(started) << started.error().message();

    auto intake = app.services().try_get<DocumentIntake>();
    ASSERT_NE(intake, nullptr);
    auto files = intake->scan_markdown_files(root);
    ASSERT_TRUE(files) << files.error().message();
    std::vector<std::string> names;
    for (const auto& file : *files)
        names.push_back(std::filesystem::relative(file, root).string());
    // Sorted so that the comparison does not depend on the order in which the scan meets the
    // files.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"notes/inner.markdown", "plain.md"}));

    ASSERT_TRUE(intake->index_document_file(root / "plain.md"));
    // The note had no front matter, so the block that now opens the file, with the id in it, was
    // written by the indexing call.
    EXPECT_TRUE(testing::read_text(root / "plain.md").starts_with("---\nid: ")) << testing::read_text(root / "plain.md");
    EXPECT_EQ(testing::scalar(*app.services().try_get<Database>(),
                              "SELECT COUNT(*) FROM document_index WHERE file_path = '" + (root / "plain.md").string() + "'"),
              1);

    // A file outside every root is not written to.
    EXPECT_FALSE(intake->index_document_file(std::filesystem::canonical(home / "outside/stray.md")));
    EXPECT_EQ(testing::read_text(home / "outside/stray.md"), "Outside every root.\n");
}

} // namespace
} // namespace ostrel
