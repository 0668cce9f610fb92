// The file dialogs through the dispatcher with the scripted answerer: the titles and what reaches
// the dialog, the refusals that open no dialog, cancelling, targets that are no path, and the
// grants a pick gives in the write guard.

#include <gtest/gtest.h>

#include "document_files/inspect/scripted_file_dialogs.hpp"
#include "filesystem/write_guard.hpp"
#include "inspect_workspace.hpp"

namespace ostrel::testing {
namespace {

using nlohmann::json;

// Drives the three picking commands through the dispatcher, with a scripted answerer in place of
// real dialogs. `script` sets a list of answers, a command that opens a dialog takes the next one
// from the front, and `dialogs->requests()` records what it was asked. `ok` gives the answer of a
// command that succeeds and `refusal` the message of one that fails. The write guard in the same
// workspace shows what a pick has allowed. Answers are used up in order, so the commands in a test
// must run in the order of its script.
TEST(FileDialogCommands, EachKindHasItsTitleAndTheRequestReachesTheDialogUnchanged)
{
    const std::vector<std::tuple<std::string, json, std::string, DialogKind>> cases = {
        {"pick_open_path", {{"kind", "document"}}, "Open Document", DialogKind::OpenFile},
        {"pick_open_path", {{"kind", "playbook"}}, "Choose a playbook", DialogKind::OpenFile},
        {"pick_open_path", {{"kind", "table"}}, "Choose a table", DialogKind::OpenFile},
        {"pick_save_path", {{"kind", "document"}}, "Save Document", DialogKind::SaveFile},
        {"pick_save_path", {{"kind", "save_as"}}, "Save As", DialogKind::SaveFile},
        {"pick_save_path", {{"kind", "export_html"}}, "Export as HTML", DialogKind::SaveFile},
        {"pick_save_path", {{"kind", "export_pdf"}}, "Export as PDF", DialogKind::SaveFile},
        {"pick_output_folder", json::object(), "Choose output folder", DialogKind::PickFolder},
    };
    InspectWorkspace workspace;
    for (const auto& [command, args, title, kind] : cases) {
        // Nothing has been scripted, so the answer is null, but the request is still recorded and
        // can be checked as the last entry.
        EXPECT_EQ(workspace.ok(command, args), nullptr) << "no script: cancelled";
        auto request = workspace.dialogs->requests().back();
        EXPECT_EQ(request.title, title);
        EXPECT_EQ(request.kind, kind);
        EXPECT_TRUE(request.filters.empty());
        // A folder that was not given stays absent and is not turned into an empty string.
        EXPECT_EQ(request.default_dir, std::nullopt);
    }

    // The values are chosen so that any tidying would show: an upper-case extension, `md` and `MD`
    // side by side, a folder that is not a real path and a filter without extensions.
    workspace.ok("pick_save_path", {{"kind", "save_as"},
                                    {"defaultName", "Report.MD"},
                                    {"defaultDir", "not/checked/~"},
                                    {"filters", json::array({json::array({"Markdown", {"md", "MD", "markdown"}}), json::array({"All", json::array()})})}});
    auto request = workspace.dialogs->requests().back();
    EXPECT_EQ(request.default_name, "Report.MD");
    EXPECT_EQ(request.default_dir, "not/checked/~");
    EXPECT_EQ(request.filters, (std::vector<DialogFilter>{{"Markdown", {"md", "MD", "markdown"}}, {"All", {}}}));

    // An empty proposed name is passed on; null filters and an empty list both mean none.
    workspace.ok("pick_save_path", {{"kind", "document"}, {"defaultName", ""}, {"filters", nullptr}});
    EXPECT_EQ(workspace.dialogs->requests().back().default_name, "");
    workspace.ok("pick_open_path", {{"kind", "document"}, {"filters", json::array()}});
    EXPECT_TRUE(workspace.dialogs->requests().back().filters.empty());
}

TEST(FileDialogCommands, BadArgumentsAreRefusedBeforeAnyDialogOpens)
{
    InspectWorkspace workspace;
    // One usable answer is laid out so that a dialog opened by mistake would take it and change
    // the script text.
    workspace.script(json::array({{{"path", "/never/used.md"}}}));
    const auto script = workspace.script_text();
    // Kinds are matched by exact case, so `Document` is unknown, and each command lists only its
    // own kinds. A filter must be a pair of a name and a list, so one element or a plain string in
    // second place is refused. A default name that begins with a dot is refused, `.` included,
    // although an empty name is let through.
    const std::vector<std::tuple<std::string, json, std::string>> cases = {
        {"pick_open_path", json::object(),
         "invalid args `kind` for command `pick_open_path`: command pick_open_path missing required key kind"},
        {"pick_open_path", {{"kind", "Document"}},
         "invalid args `kind` for command `pick_open_path`: unknown variant `Document`, expected one of `document`, "
         "`playbook`, `table`"},
        {"pick_save_path", {{"kind", "export"}},
         "invalid args `kind` for command `pick_save_path`: unknown variant `export`, expected one of `document`, "
         "`save_as`, `export_html`, `export_pdf`"},
        {"pick_open_path", {{"kind", "table"}, {"filters", json::array({json::array({"Tables"})})}},
         "invalid args `filters` for command `pick_open_path`: invalid length 1, expected a tuple of size 2"},
        {"pick_open_path", {{"kind", "table"}, {"filters", json::array({json::array({"Tables", "csv"})})}},
         "invalid args `filters` for command `pick_open_path`: invalid type: string \"csv\", expected a sequence"},
        {"pick_output_folder", {{"defaultDir", 3}},
         "invalid args `defaultDir` for command `pick_output_folder`: invalid type: integer `3`, expected a string"},
        {"pick_save_path", {{"kind", "document"}, {"defaultName", ".env"}}, "Default file name may not start with a dot"},
        {"pick_save_path", {{"kind", "document"}, {"defaultName", "."}}, "Default file name may not start with a dot"},
    };
    for (const auto& [command, args, message] : cases)
        EXPECT_EQ(workspace.refusal(command, args), message) << args.dump();
    // Two signs together show that no dialog opened: no request was recorded, and the script still
    // holds its answer.
    EXPECT_TRUE(workspace.dialogs->requests().empty());
    EXPECT_EQ(workspace.script_text(), script);
}

TEST(FileDialogCommands, PicksAreGrantedAndCancelsGrantNothing)
{
    InspectWorkspace workspace;
    auto outside = workspace.home() / "outside";
    std::filesystem::create_directories(outside);
    auto new_file = outside / "export.html";
    auto existing = workspace.home().write("outside/notes.md", "x");
    auto folder = workspace.home() / "out";
    std::filesystem::create_directories(folder);
    // Both targets must be refused at the start, or the later checks that they are allowed would
    // prove nothing about the picks.
    ASSERT_FALSE(workspace.guard->is_write_allowed(new_file));
    ASSERT_FALSE(workspace.guard->is_write_allowed(folder / "a/b.txt"));

    // The answers match the four picks below in order: a cancel, a file that does not exist yet,
    // an existing file and a folder.
    workspace.script(json::array({{{"path", nullptr}},
                                  {{"path", new_file.string()}},
                                  {{"path", existing.string()}},
                                  {{"path", folder.string()}}}));
    EXPECT_EQ(workspace.ok("pick_save_path", {{"kind", "export_html"}}), nullptr);
    EXPECT_FALSE(workspace.guard->is_write_allowed(new_file)) << "a cancel grants nothing";

    // A file that does not exist yet is granted where it will be.
    EXPECT_EQ(workspace.ok("pick_save_path", {{"kind", "export_html"}}), new_file.string());
    EXPECT_TRUE(workspace.guard->is_write_allowed(new_file));
    // The grant covers the picked file alone; a sibling in the same folder stays refused.
    EXPECT_FALSE(workspace.guard->is_write_allowed(outside / "other.html"));

    EXPECT_EQ(workspace.ok("pick_open_path", {{"kind", "document"}}), existing.string());
    EXPECT_TRUE(workspace.guard->is_write_allowed(existing));
    // Searches the guard's entries for the opened path, wherever it stands among them, since
    // earlier picks may have left entries too.
    bool remembered = false;
    for (const auto& entry : workspace.guard->gesture_entries())
        remembered = remembered || entry.path == existing.string();
    EXPECT_TRUE(remembered) << "an opened file is remembered for later runs";

    // A folder grants everything below it, for this run only.
    EXPECT_EQ(workspace.ok("pick_output_folder", {{"defaultDir", workspace.home().path().string()}}), folder.string());
    // Neither `a` nor `b.txt` exists, so the grant works on the path below the folder and not on
    // files found there.
    EXPECT_TRUE(workspace.guard->is_write_allowed(folder / "a/b.txt"));
    // Four dialogs took four answers, the cancelled one included, which leaves an empty list.
    EXPECT_EQ(workspace.script_text(), "[]");

    // An empty script answers as cancelled.
    EXPECT_EQ(workspace.ok("pick_output_folder"), nullptr);
}

TEST(FileDialogCommands, TargetsThatAreNoLocalPathAreRefused)
{
    InspectWorkspace workspace;
    auto file = workspace.home().write("has space/a.md", "x");
    // The first target has another scheme and the second names a host, `server`, so neither is a
    // local path. The third has no host and is accepted, with `%20` decoded to the space in the
    // real folder name.
    workspace.script(json::array({{{"target", "https://example.org/a.md"}},
                                  {{"target", "file://server/share/a.md"}},
                                  {{"target", "file://" + workspace.home().path().string() + "/has%20space/a.md"}}}));
    auto remote = workspace.refusal("pick_open_path", {{"kind", "document"}});
    EXPECT_TRUE(remote.starts_with("Open dialog returned a non-path target: ")) << remote;
    // A refused target still uses up its answer; otherwise this call would meet the first target
    // again and the last one would never be reached.
    auto other_host = workspace.refusal("pick_save_path", {{"kind", "document"}});
    EXPECT_TRUE(other_host.starts_with("Save dialog returned a non-path target: ")) << other_host;
    EXPECT_EQ(workspace.ok("pick_open_path", {{"kind", "document"}}), file.string());
}

TEST(FileDialogCommands, ADialogThatCannotBeShownIsATaskFailure)
{
    InspectWorkspace workspace;
    // A script has to be a list of answers; this is a single object, so no answer can be taken
    // from it.
    workspace.script(json{{"path", "/not/a/list.md"}});
    auto open = workspace.refusal("pick_open_path", {{"kind", "document"}});
    EXPECT_TRUE(open.starts_with("Open dialog task failed: the dialog script ")) << open;
    EXPECT_EQ(workspace.script_text(), R"({"path":"/not/a/list.md"})") << "a broken script is left as it was";

    // This script is a proper list, but its entry has neither `path` nor `target`, so the failure
    // concerns the answer and not the script as a whole.
    workspace.script(json::array({{{"file", "/x.md"}}}));
    EXPECT_EQ(workspace.refusal("pick_output_folder"), "Folder dialog task failed: a dialog script answer needs `path` or `target`");
    // A relative `path` is refused and not resolved against some folder; null remains the way to
    // say cancelled.
    workspace.script(json::array({{{"path", "relative/x.md"}}}));
    EXPECT_EQ(workspace.refusal("pick_save_path", {{"kind", "document"}}),
              "Save dialog task failed: the `path` of a dialog script answer must be an absolute path or null");
}

} // namespace
} // namespace ostrel::testing
