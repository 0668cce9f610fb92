// The commands in the whole program (`ostrel invoke`): start-up registers the database, the recipe
// registry and the file dialogs they need, the dialogs answer from OSTREL_DIALOG_SCRIPT or refuse
// without it, and a recipe file created in one run is listed and trashed in the next.

#include <algorithm>

#include <gtest/gtest.h>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::testing {
namespace {

using nlohmann::json;

// Parsing with exceptions off turns bad output into a discarded value, so the comparison in the
// test fails and the rest of the test still runs.
json answer_of(const ProcessResult& result)
{
    EXPECT_EQ(result.exit_code, 0) << result.err;
    return json::parse(result.out, nullptr, false);
}

// Takes the last line of the error output, so lines printed before the refusal do not matter. For
// example "starting\nNot a file: a.yaml\n" first loses its final line break and then gives "Not a
// file: a.yaml".
std::string refusal_of(const ProcessResult& result)
{
    EXPECT_EQ(result.exit_code, 1) << result.out;
    auto text = result.err;
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    auto line = text.rfind('\n');
    return line == std::string::npos ? text : text.substr(line + 1);
}

TEST(InspectProgram, IndexCommandsAnswerOnAFreshDatabase)
{
    TempDir home;
    // Each invoke is a process of its own on the same home folder. The first has to create the
    // database, and the later ones open what it left behind.
    EXPECT_EQ(answer_of(invoke(home.path().string(), "list_indexed_documents", json::object())), json::array());
    auto stats = answer_of(invoke(home.path().string(), "get_database_stats", json::object()));
    EXPECT_EQ(stats["documentCount"], 0);
    EXPECT_GT(stats["dbSizeBytes"].get<std::int64_t>(), 0);
    EXPECT_EQ(answer_of(invoke(home.path().string(), "check_database_integrity", json::object()))["hasIssues"], false);
    EXPECT_EQ(answer_of(invoke(home.path().string(), "run_garbage_collection", {{"checkFiles", true}}))["vacuumRun"], false);
    EXPECT_EQ(answer_of(invoke(home.path().string(), "get_document_by_path", {{"filePath", "/x.md"}})), nullptr);
    EXPECT_EQ(answer_of(invoke(home.path().string(), "get_document_path", {{"documentId", "doc_000000000000"}})), nullptr);
}

TEST(InspectProgram, DialogsAnswerFromTheScriptAndRefuseWithoutOne)
{
    TempDir home;
    // No script is set in these two runs, so both commands must fail, each with the name of its
    // own dialog in front of the shared reason.
    EXPECT_EQ(refusal_of(invoke(home.path().string(), "pick_open_path", {{"kind", "document"}})),
              "Open dialog task failed: no file dialog is available without the window");
    EXPECT_EQ(refusal_of(invoke(home.path().string(), "pick_output_folder", json::object())),
              "Folder dialog task failed: no file dialog is available without the window");

    auto script = home.write("script.json", json::array({{{"path", "/tmp/picked one.md"}}, {{"path", nullptr}}}).dump());
    std::map<std::string, std::string> env = {{"OSTREL_DIALOG_SCRIPT", script.string()}};
    EXPECT_EQ(answer_of(invoke(home.path().string(), "pick_save_path", {{"kind", "save_as"}}, env)), "/tmp/picked one.md");
    // A used answer is removed from the script file. That is how the position in the script
    // carries over from one process to the next.
    EXPECT_EQ(json::parse(read_text(script)), json::array({{{"path", nullptr}}}));
    EXPECT_EQ(answer_of(invoke(home.path().string(), "pick_open_path", {{"kind", "table"}}, env)), nullptr);
    // The script had two entries and this is the third run with it. With no entry left for it, the
    // dialog gives null, the same as a cancelled one.
    EXPECT_EQ(answer_of(invoke(home.path().string(), "pick_open_path", {{"kind", "table"}}, env)), nullptr);
}

TEST(InspectProgram, ARecipeCreatedInOneRunIsListedAndTrashedInTheNext)
{
    TempDir home;
    // Points the trash into the temporary home, so the test can look for the file there and leaves
    // the user's own trash alone.
    std::map<std::string, std::string> env = {{"XDG_DATA_HOME", (home / "xdg").string()}};
    auto created = answer_of(invoke(home.path().string(), "create_config_file", {{"folderName", "ostrels"}, {"name", "Weekly Review"}}, env));
    auto path = (home / "data/ostrels/weekly-review.yaml").string();
    EXPECT_EQ(created["path"], path);

    auto listing = answer_of(invoke(home.path().string(), "scan_config_folder", {{"folderName", "ostrels"}}, env));
    // The new file beside the seventeen built-in recipes that start-up put there.
    ASSERT_EQ(listing["files"].size(), 18u);
    // The listing is searched for the path, so the test does not depend on where the new file
    // comes among the built-in ones.
    EXPECT_TRUE(std::any_of(listing["files"].begin(), listing["files"].end(),
                            [&](const auto& file) { return file["path"] == path; }));

    EXPECT_EQ(answer_of(invoke(home.path().string(), "delete_config_file", {{"path", path}}, env)), nullptr);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(std::filesystem::exists(home / "xdg/Trash/files/weekly-review.yaml"));
    // The same delete again is refused, since the file has left the folder. The text names only
    // the file and not its full path.
    EXPECT_EQ(refusal_of(invoke(home.path().string(), "delete_config_file", {{"path", path}}, env)), "Not a file: weekly-review.yaml");
}

} // namespace
} // namespace ostrel::testing
