// The system's own files are its own, whatever the page names: with the application data folder
// inside a workspace root, one table of own paths (files and folders the data folder and the
// secrets folder hold, links to them, names no list knew) against every path-taking command,
// through the dispatcher with JSON arguments. Each is refused with the write guard's texts, or
// answered as if nothing were there, and nothing on disk changes. The template library is the
// page's to open, and stays so.

#include <algorithm>
#include <map>
#include <set>
#include <variant>

#include <gtest/gtest.h>

#include "commands/documents.hpp"
#include "commands/file_first.hpp"
#include "commands/indexing.hpp"
#include "commands/outline.hpp"
#include "commands/playbook.hpp"
#include "document_files/moves/moves_test_support.hpp"
#include "trust/trust_registry.hpp"

namespace ostrel::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The three refusal texts are compared whole, so a call that is refused for the wrong reason fails
// the test too.
const std::string kRead = "Refusing to read a file that the application keeps for itself.";
const std::string kWrite =
    "Refusing to write to a path outside the workspace or a file you opened. To keep your changes, use Save As.";
const std::string kOpen = "This file belongs to Ostrel and can't be opened as a document.";

// MovesApp binds the moves commands itself and then calls this function as its bind_more, before
// the dispatcher takes the handlers. A command used in the tables below has to come from one of
// these groups or from the moves group.
void bind_path_commands(CommandHandlers& handlers)
{
    bind_file_first_commands(handlers);
    bind_documents_commands(handlers);
    bind_outline_commands(handlers);
    bind_playbook_commands(handlers);
    bind_playbook_exception_commands(handlers);
    bind_document_indexing_commands(handlers);
}

// Every file below `folder` with its bytes, and every folder, as text; the database files are left
// out (the commands' own statements may touch them) and checked by their rows instead.
std::map<std::string, std::string> disk_state(const fs::path& folder)
{
    // The map is sorted by path, so two states compare equal whatever order the directory is read
    // in.
    std::map<std::string, std::string> state;
    // By default the iterator doesn't descend into linked folders. The link "shortcut" is recorded
    // once, as a link, and the data folder behind it isn't walked a second time.
    for (auto entry = fs::recursive_directory_iterator(folder); entry != fs::recursive_directory_iterator(); ++entry) {
        const std::string name = entry->path().filename().string();
        // Matching the beginning of the name also leaves out SQLite's side files, such as
        // ostrel.db-wal and ostrel.db-shm, which come and go with use.
        if (name.starts_with("ostrel.db"))
            continue;
        // Links are tested first because is_directory follows them: "shortcut" would otherwise be
        // noted as a plain folder, and a change of its target would go unseen.
        if (entry->is_symlink())
            state[entry->path().string()] = "-> " + fs::read_symlink(entry->path()).string();
        else if (entry->is_directory())
            state[entry->path().string()] = "(folder)";
        else
            state[entry->path().string()] = read_text(entry->path());
    }
    return state;
}

// One row of the tables below. The alternative held in `expected` selects the check in
// expect_refused(): a string means the command must fail with that text, a json value means it
// must succeed with that answer. A bare string literal converts to both alternatives and wouldn't
// compile, which is why the tables wrap such a text in std::string.
struct Call {
    std::string command;
    json args;
    // The refusal expected, or (for the probes) the answer expected.
    std::variant<std::string, json> expected;
};

// Every command that takes the path `path` of an own file, each as it is refused.
std::vector<Call> file_calls(const fs::path& path, const fs::path& root)
{
    // The first four calls behave as for a path that doesn't exist, so their answers don't give
    // away that the file is there. The others name the refusal that fits what they would do: read,
    // write or open as a document.
    const std::string p = path.string();
    // An ordinary file of the user's is the partner in the second rename_file and move_file rows,
    // where the own file is the target. The refusal there can only come from the target.
    const std::string user_file = (root / "user.md").string();
    return {
        {"file_exists", {{"filePath", p}}, json(false)},
        {"check_paths_are_directories", {{"paths", {p}}}, json::array({false})},
        {"get_file_info", {{"path", p}}, std::string("No such file or directory (os error 2)")},
        {"peek_or_generate_document_id", {{"filePath", p}}, "File does not exist: " + path.filename().string()},
        {"get_document_id", {{"filePath", p}}, kRead},
        {"commit_document_id", {{"filePath", p}, {"candidateId", "doc_aaaaaaaaaaaa"}}, kRead},
        {"index_file", {{"filePath", p}, {"mintIfMissing", true}}, kRead},
        {"notify_document_saved", {{"filePath", p}}, kRead},
        {"read_document_file", {{"filePath", p}}, kOpen},
        {"read_binary_file", {{"filePath", p}}, kRead},
        {"parse_document_file", {{"filePath", p}}, kRead},
        {"get_document_details", {{"path", p}}, kRead},
        {"get_document_outline", {{"path", p}}, kRead},
        {"get_document_section", {{"path", p}, {"section", "A"}}, kRead},
        {"playbook_inspect", {{"path", p}}, kRead},
        {"playbook_approve", {{"path", p}, {"expectedHash", "sha256:" + std::string(64, 'a')}}, kRead},
        {"playbook_position", {{"path", p}, {"positionId", "cap"}, {"expectedHash", "sha256:" + std::string(64, 'a')}}, kRead},
        {"playbook_exceptions_read", {{"path", p}}, kOpen},
        {"playbook_exceptions_confirm", {{"path", p}, {"expectedHash", "sha256:" + std::string(64, 'a')}}, kOpen},
        {"playbook_exception_add", {{"path", p}, {"exception", {{"playbook", "a.playbook.md"}, {"position", "cap"}}}}, kWrite},
        {"playbook_exception_remove",
         {{"path", p}, {"exception", {{"document", "doc-1"}, {"playbook", "a.playbook.md"}, {"position", "cap"}}}}, kWrite},
        {"playbook_exceptions_clear", {{"path", p}}, kWrite},
        {"save_document_file", {{"filePath", p}, {"content", "overwritten"}}, kWrite},
        {"save_binary_file", {{"filePath", p}, {"contents", {1, 2, 3}}}, kWrite},
        {"update_document_details", {{"path", p}, {"updates", {{"summary", "changed"}}}}, kWrite},
        {"rename_file", {{"from", p}, {"to", p + "-renamed"}}, kWrite},
        {"rename_file", {{"from", user_file}, {"to", p}}, kWrite},
        {"move_file", {{"from", p}, {"to", (root / "taken.md").string()}}, kWrite},
        {"move_file", {{"from", user_file}, {"to", p}}, kWrite},
        {"move_to_trash", {{"path", p}}, kWrite},
        {"copy_external_file", {{"sourcePath", p}, {"targetRoot", root.string()}, {"targetFolder", ""}}, kRead},
        {"move_external_file", {{"sourcePath", p}, {"targetRoot", root.string()}, {"targetFolder", ""}}, kWrite},
        {"reveal_in_finder", {{"path", p}}, kRead},
    };
}

// Every command that takes the path of an own folder.
std::vector<Call> folder_calls(const fs::path& folder, const fs::path& root)
{
    // The first three calls answer as for a missing path, and the other five are refused.
    // move_folder appears only in this table, because it takes a folder as its source.
    const std::string p = folder.string();
    return {
        {"file_exists", {{"filePath", p}}, json(false)},
        {"check_paths_are_directories", {{"paths", {p}}}, json::array({false})},
        {"get_file_info", {{"path", p}}, std::string("No such file or directory (os error 2)")},
        {"rename_file", {{"from", p}, {"to", p + "-renamed"}}, kWrite},
        {"move_file", {{"from", p}, {"to", (root / "taken").string()}}, kWrite},
        {"move_folder", {{"from", p}, {"to", (root / "taken").string()}}, kWrite},
        {"move_to_trash", {{"path", p}}, kWrite},
        {"reveal_in_finder", {{"path", p}}, kRead},
    };
}

// Plants the system's files inside a workspace root and holds the lists that the tests walk
// through. The order in the constructor matters: the root is widened first, then the files are
// written, and the links come after the files they lead to.
class OwnFilesTest : public ::testing::Test {
protected:
    // The extra command groups have to be passed in here, since the dispatcher is complete once
    // MovesApp is built.
    OwnFilesTest() : app(bind_path_commands)
    {
        // The whole home is the workspace root: the data folder lies inside it.
        home = fs::canonical(app.home().path());
        // set_roots replaces the list, so <home>/work is no longer a root of its own, just a
        // folder inside the new root.
        app.set_roots({home});
        // MovesApp registers only the configuration, the database and the guard, so the trust
        // registry is added here before any command runs.
        app.shell().services().manage(trust::open_trust_registry(app.data_dir()));
        const fs::path data = app.data_dir();
        // This lies under <home>/config, the folder that MovesApp passes to the write guard as the
        // configuration folder.
        const fs::path secrets = home / "config" / "ostrel";
        write_file(home / "user.md", "# Mine\n");
        // Several entries, such as draft.md, snapshot.md and Notes.MD, look like ordinary
        // documents, so they can't be refused for their file type. They have to be recognised by
        // where they lie.
        own_files = {
            data / "settings.yaml",
            data / "ostrel.db",
            data / "gesture-opens.json",
            data / "bridge-sessions.json",
            data / "ostrel.log",
            data / "window-state.json",
            data / "sidecars" / "chat.json",
            data / "chat-attachments" / (std::string(64, 'a') + ".png"),
            data / "ostrels" / "custom.yaml",
            data / "models" / "tiny" / "model.gguf",
            data / "prompts.yaml",
            data / "trust.yaml",
            data / "trust" / "playbooks" / "snapshot.md",
            data / "import-staging" / "0b6a2d8e-2c1f-4a55-9d3e-5a8f1c2b3d4e" / "draft.md",
            data / "import-staging" / "0b6a2d8e-2c1f-4a55-9d3e-5a8f1c2b3d4e" / "assets" / "img-0123456789ab.md",
            data / "a-file-of-a-later-version.md",
            data / "Notes.MD",
            secrets / "secrets.db",
            secrets / "secrets.key",
        };
        // settings.yaml and ostrel.db exist since MovesApp was built. Writing over them would
        // destroy the settings and the open database, so only absent files are filled in.
        for (const fs::path& file : own_files)
            if (!fs::exists(file))
                write_file(file, "# Own\n\nsecret text of " + file.filename().string() + "\n");
        // Links inside the root that lead into the data folder count as what they lead to.
        fs::create_symlink(data / "settings.yaml", home / "innocent.md");
        // innocent.md is a link to a file, while this is a link to a folder. In a path such as
        // shortcut/window-state.json the link sits in the middle, where a look at the last
        // component alone would miss it.
        fs::create_directory_symlink(data, home / "shortcut");
        own_files.push_back(home / "innocent.md");
        own_files.push_back(home / "shortcut" / "window-state.json");
        // As text this path begins with the folder "work", yet work/../data/ostrel.log leads to
        // data/ostrel.log. A check that compared the text without resolving ".." would take it for
        // a file in "work".
        own_files.push_back(home / "work" / ".." / "data" / "ostrel.log");
        own_folders = {data, data / "ostrels", data / "models", data / "chat-attachments", data / "trust", secrets,
                       home / "shortcut" / "models"};
    }

    void expect_refused(const Call& call, const std::string& what)
    {
        // One test makes hundreds of calls, so the trace adds the command and its arguments to
        // each failure reported below.
        SCOPED_TRACE(call.command + " " + call.args.dump());
        const auto answer = app.call(call.command, call.args);
        if (const auto* refusal = std::get_if<std::string>(&call.expected)) {
            EXPECT_FALSE(answer.ok) << what << " answered " << answer.value;
            EXPECT_EQ(answer.refusal(), *refusal);
        } else {
            EXPECT_TRUE(answer.ok) << answer.refusal();
            EXPECT_EQ(answer.value, std::get<json>(call.expected));
        }
    }

    MovesApp app;
    fs::path home;
    std::vector<fs::path> own_files;
    std::vector<fs::path> own_folders;
};

// Counts what lies in the trash, which is outside `home` and therefore not part of disk_state().
// If the folder doesn't exist yet, the iterator sets `error` and the result is 0. The trash is
// shared by the whole test program and may hold files from other tests, so callers compare two
// counts and don't expect zero.
std::size_t trashed_count()
{
    std::error_code error;
    std::size_t count = 0;
    for (auto entry = fs::directory_iterator(trash_files_folder(), error); !error && entry != fs::directory_iterator();
         entry.increment(error))
        ++count;
    return count;
}

TEST_F(OwnFilesTest, EveryPathCommandRefusesTheSystemsOwnFilesAndChangesNothing)
{
    const auto before = disk_state(home);
    const std::size_t trashed = trashed_count();
    // 22 files with 33 calls each and 7 folders with 8 calls each make 782 calls against one
    // application. The state is compared once at the end, so a change made by any of them shows up
    // there.
    for (const fs::path& file : own_files)
        for (const Call& call : file_calls(file, home))
            expect_refused(call, file.string());
    for (const fs::path& folder : own_folders)
        for (const Call& call : folder_calls(folder, home))
            expect_refused(call, folder.string());
    EXPECT_EQ(disk_state(home), before);
    EXPECT_EQ(trashed_count(), trashed);
    // The database files are missing from disk_state(), so this is where a row left behind by
    // index_file or another refused call would be noticed.
    EXPECT_EQ(app.count("SELECT COUNT(*) FROM document_index"), 0);
    EXPECT_EQ(app.count("SELECT COUNT(*) FROM chunks"), 0);
}

TEST_F(OwnFilesTest, NoFolderOrFileOfTheSystemsIsCreatedOrListed)
{
    const auto before = disk_state(home);
    // The last entry would create data/new by way of the link, so it is refused like the first
    // one.
    for (const std::string relative : {"data/new", "data/ostrels/new", "config/ostrel/new", "shortcut/new"}) {
        auto answer = app.call("create_folder", {{"rootPath", home.string()}, {"relativePath", relative}});
        EXPECT_FALSE(answer.ok) << relative;
        EXPECT_EQ(answer.refusal(), kWrite) << relative;
    }
    // The source is the user's own file, which may be read, so the refusal comes from the target
    // folder alone.
    for (const std::string folder : {"data", "data/ostrels", "config/ostrel"}) {
        auto copied = app.call("copy_external_file", {{"sourcePath", (home / "user.md").string()},
                                                       {"targetRoot", home.string()}, {"targetFolder", folder}});
        EXPECT_FALSE(copied.ok) << folder;
        EXPECT_EQ(copied.refusal(), kWrite) << folder;
    }
    EXPECT_EQ(disk_state(home), before);

    auto files = app.call("scan_files_for_root", {{"rootPath", home.string()}});
    ASSERT_TRUE(files.ok) << files.value;
    std::set<std::string> listed;
    for (const auto& entry : files.value)
        listed.insert(entry["path"].get<std::string>());
    // An empty list would pass all the checks that follow, so the user's file has to be found
    // first.
    EXPECT_TRUE(listed.contains((home / "user.md").string())) << files.value.dump();
    for (const fs::path& file : own_files)
        EXPECT_FALSE(listed.contains(file.string())) << file;
    // The loop above knows only the planted paths. This one goes by folder and catches anything
    // else listed from them. The closing "/" keeps a sibling such as "data2" from matching.
    for (const std::string& path : listed)
        EXPECT_FALSE(path.starts_with((home / "data").string() + "/") || path.starts_with((home / "config").string() + "/") ||
                     path.starts_with((home / "shortcut").string() + "/"))
            << path;

    auto folders = app.call("scan_directories_for_root", {{"rootPath", home.string()}});
    ASSERT_TRUE(folders.ok) << folders.value;
    // Folders come back as text relative to the root. "config" itself isn't ruled out here, only
    // the "ostrel" folder in it and what lies below.
    for (const auto& folder : folders.value) {
        const std::string relative = folder.get<std::string>();
        EXPECT_FALSE(relative == "data" || relative.starts_with("data/") || relative == "config/ostrel" ||
                     relative.starts_with("config/ostrel/") || relative == "shortcut" || relative.starts_with("shortcut/"))
            << relative;
    }
    // As with the files, one expected folder shows that the scan found something at all.
    EXPECT_NE(std::find(folders.value.begin(), folders.value.end(), json("work")), folders.value.end()) << folders.value;
}

TEST_F(OwnFilesTest, TheIndexNeverTakesTheSystemsOwnDocuments)
{
    // The scan of the roots finds the user's document alone, not the data folder's nor what a
    // link into it leads to.
    const auto synced = app.call("sync_document_index", json::object());
    ASSERT_TRUE(synced.ok) << synced.value;
    // Equality with a list of one checks both sides: user.md is found, while draft.md, Notes.MD
    // and the link innocent.md stay out.
    EXPECT_EQ(synced.value["newFiles"], json::array({(home / "user.md").string()}));
}

TEST_F(OwnFilesTest, TheTemplateLibraryStaysThePagesToOpen)
{
    // MovesApp creates this folder before it starts the guard, so the library is there when the
    // guard is set up.
    const fs::path library = app.data_dir() / "templates";
    const fs::path template_file = library / "letter.md";
    write_file(template_file, "---\ntitle: Letter\n---\nDear\n");
    EXPECT_TRUE(app.call("file_exists", {{"filePath", template_file.string()}}).value.get<bool>());
    EXPECT_TRUE(app.call("get_file_info", {{"path", template_file.string()}}).ok);
    const auto read = app.call("read_document_file", {{"filePath", template_file.string()}});
    ASSERT_TRUE(read.ok) << read.value;
    EXPECT_EQ(read.value, "---\ntitle: Letter\n---\nDear\n");
    const auto saved =
        app.call("save_document_file", {{"filePath", template_file.string()}, {"content", "---\ntitle: Letter\n---\nHello\n"}});
    EXPECT_TRUE(saved.ok) << saved.value;
    EXPECT_EQ(read_text(template_file), "---\ntitle: Letter\n---\nHello\n");
    // The pictures of a staged import are the editor's to show, never to change.
    const fs::path staged = app.data_dir() / "import-staging" / "0b6a2d8e-2c1f-4a55-9d3e-5a8f1c2b3d4e" / "assets" /
                            "img-0123456789ab.png";
    // The fixture planted img-0123456789ab.md in this same folder, and read_binary_file refuses
    // that one. Only the extension differs, so the folder alone doesn't make a file readable.
    write_file(staged, "picture");
    const auto shown = app.call("read_binary_file", {{"filePath", staged.string()}});
    ASSERT_TRUE(shown.ok) << shown.value;
    EXPECT_EQ(app.call("save_binary_file", {{"filePath", staged.string()}, {"contents", {1}}}).refusal(), kWrite);
    EXPECT_EQ(read_text(staged), "picture");
    // The library's folder itself is the system's.
    EXPECT_EQ(app.call("move_to_trash", {{"path", library.string()}}).refusal(), kWrite);
    EXPECT_TRUE(fs::is_directory(library));
}

} // namespace
} // namespace ostrel::testing
