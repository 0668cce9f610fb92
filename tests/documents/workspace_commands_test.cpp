// The workspace root commands through the dispatcher, on a real settings file, database, write
// guard and folder watcher: only folders the user dropped or picked become roots, what adding,
// removing, switching indexing and reordering leave in settings.yaml, the watcher and the index,
// the folder dialog's answers, and every refusal (which leaves the settings as they were).

#include <gmock/gmock.h>

#include "documents/commands_fixture.hpp"
#include "filesystem/frontmatter_document.hpp"
#include "settings/settings_store.hpp"

namespace ostrel::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// Tests reach the state in two ways. Adding a dropped folder goes through the guard and the
// command as a user would, while index rows are written straight into the tables, so that a test
// decides exactly what there is to clean up.
class WorkspaceCommandsTest : public CommandsFixture {
protected:
    nlohmann::json roots() { return answer("list_workspace_roots"); }

    nlohmann::json root_entry(const fs::path& path, bool indexing)
    {
        return {{"path", path.string()}, {"indexing", indexing}};
    }

    // Adds the folder as the user would: dropped on the window, then added.
    nlohmann::json add_dropped(const fs::path& folder)
    {
        // The grant has to come first: the command refuses a folder that was neither dropped nor
        // picked, as the first test shows.
        guard->grant_picked_paths(std::vector<fs::path>{folder});
        return answer("add_workspace_root", {{"path", folder.string()}});
    }

    // Gives one document a row in each of three tables, the index, the chunks and the queue, so a
    // cleanup that misses one of them is noticed. Id and path are joined into the SQL as they are
    // and therefore must not contain a single quote.
    void insert_row(const std::string& id, const fs::path& path)
    {
        exec("INSERT INTO document_index (id, file_path, file_name, file_hash, file_size, file_modified_at, title, "
             "word_count, index_status, embed_status, created_at, updated_at) VALUES ('" + id + "', '" +
             path.string() + "', 'n', 'h', 1, 't', 'T', 0, 'indexed', 'embedded', 'c', 'u')");
        exec("INSERT INTO chunks (document_id, chunk_index, content, content_hash) VALUES ('" + id + "', 0, 'x', 'h')");
        exec("INSERT INTO indexing_queue (document_id, operation, priority, status) VALUES ('" + id +
             "', 'embed', 5, 'pending')");
    }
};

TEST_F(WorkspaceCommandsTest, OnlyAFolderTheUserDroppedOrPickedBecomesARoot)
{
    const fs::path folder = make_folder("notes");
    // The folder exists, so the missing grant is the reason for the refusal, and the list stays
    // empty.
    EXPECT_EQ(refusal("add_workspace_root", {{"path", folder.string()}}),
              "Add a folder from the Explorer, or drop it on the window.");
    EXPECT_EQ(roots(), nlohmann::json::array());

    // A null warning means the root was stored and is being watched. A new root starts with
    // indexing switched off.
    EXPECT_EQ(add_dropped(folder), nlohmann::json({{"warning", nullptr}}));
    EXPECT_EQ(roots(), nlohmann::json::array({root_entry(folder, false)}));
    // The watcher follows the new root.
    EXPECT_TRUE(watcher_reports_change_in(folder));

    EXPECT_EQ(refusal("add_workspace_root", {{"path", folder.string()}}), "Root already exists: " + folder.string());
    const fs::path inner = make_folder("notes/inner");
    // With the grant in place, the refusal below can come from the nesting alone and not from a
    // folder the user never chose.
    guard->grant_picked_paths(std::vector<fs::path>{inner});
    EXPECT_THAT(refusal("add_workspace_root", {{"path", inner.string()}}), ::testing::StartsWith("Nested root: "));
    // A wrong type is refused while the arguments are decoded, so the message names the argument
    // and the command.
    EXPECT_EQ(refusal("add_workspace_root", {{"path", 7}}),
              "invalid args `path` for command `add_workspace_root`: invalid type: integer `7`, expected a string");
    // After the three refusals the list still holds the one root.
    EXPECT_EQ(roots(), nlohmann::json::array({root_entry(folder, false)}));
}

TEST_F(WorkspaceCommandsTest, AFolderAddedWithoutAWatcherIsStoredWithTheNotice)
{
    // The restart must come before the folder is added, so that the command runs without a
    // watcher. That is no refusal: the root is stored, and the warning tells the user it is not
    // watched.
    restart(WithWatcher::No);
    const fs::path folder = make_folder("unwatched");
    EXPECT_EQ(add_dropped(folder),
              nlohmann::json({{"warning", "Folder added, but not watched: File watcher is unavailable this session. "
                                          "Restart the app to watch folders."}}));
    EXPECT_EQ(roots(), nlohmann::json::array({root_entry(folder, false)}));
}

// Removal goes by the root a document lies under: the rows of "gone" disappear from the three
// tables while those of "kept" stay.
TEST_F(WorkspaceCommandsTest, RemovingARootCleansItsIndexDataAndKeepsItsFiles)
{
    const fs::path kept = make_folder("kept");
    const fs::path gone = make_folder("gone");
    write_roots({kept, gone});
    home.write("workspace/gone/a.md", "a");
    insert_row("doc_00000000000a", gone / "a.md");
    // No file is written for this row. It has to survive all the same, since the cleanup concerns
    // the removed root and not files that are absent from disk.
    insert_row("doc_00000000000b", kept / "b.md");

    EXPECT_TRUE(answer("remove_workspace_root", {{"path", gone.string()}}).is_null());
    EXPECT_EQ(roots(), nlohmann::json::array({root_entry(kept, false)}));
    EXPECT_THAT(column("SELECT id FROM document_index"), ElementsAre("doc_00000000000b"));
    EXPECT_THAT(column("SELECT document_id FROM chunks"), ElementsAre("doc_00000000000b"));
    EXPECT_THAT(column("SELECT document_id FROM indexing_queue"), ElementsAre("doc_00000000000b"));
    EXPECT_TRUE(fs::exists(gone / "a.md"));

    // The folder is still on disk, so its path resolves and the search among the roots is what
    // fails. The folder that was never made fails one step earlier, when its path is resolved.
    EXPECT_EQ(refusal("remove_workspace_root", {{"path", gone.string()}}), "Root not found: " + gone.string());
    const fs::path missing = workspace() / "never-made";
    EXPECT_THAT(refusal("remove_workspace_root", {{"path", missing.string()}}),
                ::testing::StartsWith("Failed to resolve path '" + missing.string() + "': "));
}

TEST_F(WorkspaceCommandsTest, TogglingIndexingSchedulesAndCleansTheRootsDocuments)
{
    const fs::path root = make_folder("indexed");
    write_roots({root});
    // Without front matter the file has no id of its own, so the id found later must have been
    // written by switching indexing on.
    home.write("workspace/indexed/plain.md", "# Plain\n\nno front matter yet\n");

    // The answer is the new state, true here and false on the second call, not a sign of success.
    EXPECT_EQ(answer("toggle_root_indexing", {{"path", root.string()}}), true);
    EXPECT_EQ(roots(), nlohmann::json::array({root_entry(root, true)}));
    // The file was indexed, got an id written into it, and waits for chunking.
    const auto ids = column("SELECT id FROM document_index WHERE file_path = '" + (root / "plain.md").string() + "'");
    ASSERT_EQ(ids.size(), 1u);
    // The id in the file and the id of the index row have to be the same, since that is what ties
    // the file to its index data.
    EXPECT_EQ(parse_frontmatter(read_text(root / "plain.md")).value().frontmatter.id, ids[0]);
    EXPECT_THAT(column("SELECT operation || ' ' || priority FROM indexing_queue WHERE document_id = '" + ids[0] + "'"),
                ElementsAre("chunk 0"));

    // A chunk put in by hand gives switching off something to remove, without running the chunking
    // that is still waiting in the queue.
    exec("INSERT INTO chunks (document_id, chunk_index, content, content_hash) VALUES ('" + ids[0] + "', 0, 'x', 'h')");
    EXPECT_EQ(answer("toggle_root_indexing", {{"path", root.string()}}), false);
    EXPECT_EQ(roots(), nlohmann::json::array({root_entry(root, false)}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM chunks"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM indexing_queue WHERE status = 'pending'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM document_index"), 1); // the row stays

    // The workspace folder exists and contains the root but is not a root itself, so a parent
    // folder does not count as a match.
    EXPECT_EQ(refusal("toggle_root_indexing", {{"path", workspace().string()}}), "Root not found: " + workspace().string());
}

TEST_F(WorkspaceCommandsTest, ReorderingNeedsEveryRootExactlyOnce)
{
    const fs::path a = make_folder("a");
    const fs::path b = make_folder("b");
    const fs::path c = make_folder("c");
    // The second list names the roots with indexing switched on, here b alone.
    write_roots({a, b}, {b});
    const std::string before = read_text(data_dir() / "settings.yaml");

    struct Case {
        std::vector<std::string> paths;
        std::string refusal;
    };
    // Each request passes the checks before the one it is meant to fail. One path against two
    // roots fails on length; a twice has the right length but repeats; a and c have the right
    // length without a repeat, but c was never registered.
    for (const Case& refused : {
             Case{{a.string()}, "paths length 1 does not match existing roots count 2"},
             Case{{a.string(), a.string()}, "Duplicate path in reorder request: " + a.string()},
             Case{{a.string(), c.string()}, "Path is not a registered workspace root: " + c.string()},
         }) {
        EXPECT_EQ(refusal("reorder_workspace_roots", {{"paths", refused.paths}}), refused.refusal);
        // Compares the file's text, so a refused request may not even rewrite the settings in
        // another layout.
        EXPECT_EQ(read_text(data_dir() / "settings.yaml"), before);
    }

    // The request carries paths alone, so each root has to keep its own indexing flag as it moves:
    // b is still true in first place and a still false in second.
    EXPECT_TRUE(answer("reorder_workspace_roots", {{"paths", {b.string(), a.string()}}}).is_null());
    EXPECT_EQ(roots(), nlohmann::json::array({root_entry(b, true), root_entry(a, false)}));
    // Asking for the order that is already in place is accepted and changes nothing.
    EXPECT_TRUE(answer("reorder_workspace_roots", {{"paths", {b.string(), a.string()}}}).is_null());
    EXPECT_EQ(roots(), nlohmann::json::array({root_entry(b, true), root_entry(a, false)}));
}

TEST_F(WorkspaceCommandsTest, TheFolderDialogAnswers)
{
    const fs::path folder = make_folder("picked");
    // When ok is false, a null in expected means that the exact message is not fixed and its
    // beginning is checked instead.
    struct Case {
        std::string script;
        bool ok;
        nlohmann::json expected;
    };
    for (const Case& c : {
             // A null path is the user closing the dialog: the command succeeds with null and adds
             // no root.
             Case{R"([{"path": null}])", true, nullptr},
             Case{R"([{"target": "sftp://host/share"}])", false,
                  "Folder dialog returned a non-path target: sftp://host/share"},
             Case{"not a script", false, nullptr},
         }) {
        home.write("dialog-script.json", c.script);
        const auto result = call("pick_workspace_root");
        EXPECT_EQ(result.ok, c.ok) << c.script << ": " << result.value.dump();
        // The first two cases compare the whole value. The third has ok false and a null expected,
        // so it takes the other branch.
        if (c.ok || !c.expected.is_null())
            EXPECT_EQ(result.value, c.expected) << c.script;
        else
            EXPECT_THAT(result.value.get<std::string>(), ::testing::StartsWith("Folder dialog task failed: "));
        EXPECT_EQ(roots(), nlohmann::json::array());
    }

    // The path is placed into the JSON text as it is, so it must not contain quotes or
    // backslashes.
    home.write("dialog-script.json", R"([{"path": ")" + folder.string() + R"("}])");
    // Picking adds the root in the same call: the test makes no separate grant and does not call
    // add_workspace_root.
    EXPECT_EQ(answer("pick_workspace_root"), nlohmann::json({{"path", folder.string()}, {"warning", nullptr}}));
    EXPECT_EQ(roots(), nlohmann::json::array({root_entry(folder, false)}));
    // Has to be an ASSERT, because back() on an empty container is undefined behaviour.
    ASSERT_FALSE(dialogs->requests().empty());
    EXPECT_EQ(dialogs->requests().back().title, "Add a folder to the workspace");
    EXPECT_EQ(dialogs->requests().back().kind, DialogKind::PickFolder);
}

} // namespace
} // namespace ostrel::testing
