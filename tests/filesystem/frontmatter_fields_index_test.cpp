// A note whose front matter holds one field of another shape, indexed by the program
// (`invoke index_file`): its row keeps the title's neighbours (tags, summary, category) and its
// body's word count, the warning names the field, and the file keeps every key as it stood.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

using nlohmann::json;

TEST(FrontmatterFieldsIndexTest, OneFieldOfAnotherShapeCostsTheRowNoOtherField)
{
    struct Case {
        const char* field;   // the front matter line of another shape
        const char* warning; // in the log, or "" for none
    };
    const Case cases[] = {
        // A date alone, as other programs write it: its midnight in UTC, no warning.
        {"created: 2025-09-04", ""},
        {"status: archived", "Front matter field `status` left out: status: unknown variant `archived`"},
        {"modified: last tuesday", "Front matter field `modified` left out"},
        {"entities: [party]", "Front matter field `entities` left out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        testing::TempDir home;
        const std::string text = std::string("---\nid: doc_0123456789ab\ntitle: Meeting notes\n") + c.field +
                                 "\ntags: [plans, q3]\ncategory: Work\nsummary: What was decided.\n---\n\nOne two three.\n";
        const auto note = home.write("workspace/notes.md", text);
        home.write("data/settings.yaml",
                   "workspaces:\n  roots:\n  - path: " + (home / "workspace").string() + "\n    indexing: true\n");
        const auto run = testing::invoke(home.path().string(), "index_file", {{"filePath", note.string()}, {"mintIfMissing", false}},
                                         {{"OSTREL_LOG", "warn"}});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        const json row = json::parse(run.out);
        EXPECT_EQ(row["id"], "doc_0123456789ab");
        EXPECT_EQ(row["tags"], json({"plans", "q3"}));
        EXPECT_EQ(row["category"], "Work");
        EXPECT_EQ(row["summary"], "What was decided.");
        EXPECT_EQ(row["wordCount"], 3) << "the front matter was read as the body";
        if (*c.warning) {
            EXPECT_NE(run.err.find(c.warning), std::string::npos) << run.err;
        }
        EXPECT_EQ(run.err.find("Failed to parse frontmatter"), std::string::npos) << run.err;
        EXPECT_EQ(testing::read_text(note), text);
    }
}

} // namespace
} // namespace ostrel
