/*
 * Runs a write guard over real temporary folders and checks which paths it lets be written, read
 * or renamed. Permission comes from the workspace roots, or from gestures, picks and grants for
 * places outside them, while the data and secrets folders stay closed apart from narrow
 * exceptions. Open gestures are saved in a registry file, which a guard loaded later reads back;
 * grants to write do not carry over with it. The last tests take the roots from a settings file
 * and put a call object in front of the guard, which must give the same verdicts while resolving
 * the protected folders once.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "filesystem/atomic_write.hpp"
#include "filesystem/gesture_registry.hpp"
#include "filesystem/write_guard.hpp"
#include "filesystem/write_guard_call.hpp"
#include "filesystem/write_guard_startup.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ostrel::testing::read_text;

// A home with the application data folder inside the workspace root (the layout where the
// protection of the system's own files matters most), the secrets folder, and a folder outside.
class WriteGuardTest : public ::testing::Test {
protected:
    // The folders must exist before fs::canonical is called, which fails on a missing path.
    // Canonical paths matter because the tests compare them as text with registry entries, and the
    // temporary folder may itself lie behind a link.
    WriteGuardTest()
    {
        fs::create_directories(m_dir / "work/app-data");
        fs::create_directories(m_dir / "config/ostrel");
        fs::create_directories(m_dir / "outside");
        m_root = fs::canonical(m_dir / "work");
        m_app_data = m_root / "app-data";
        m_secrets = fs::canonical(m_dir / "config/ostrel");
        m_outside = fs::canonical(m_dir / "outside");
        m_roots = {m_root.native()};
        m_guard = make_guard();
    }

    // Every call loads the registry from disk again, so a second guard stands for a later run of
    // the program: it has the remembered entries but none of the first one's grants in memory.
    std::unique_ptr<WriteGuard> make_guard()
    {
        WriteGuardConfig config;
        config.app_data_dir = m_app_data;
        config.secrets_dir = m_secrets;
        // Reads the fixture's list when it is called, not when the guard is made, so a test can
        // change m_roots afterwards. The guard must not outlive the fixture.
        config.workspace_roots = [this] { return m_roots; };
        return load_write_guard(m_app_data / "gesture-opens.json", std::move(config));
    }

    bool writable(const fs::path& path) const { return m_guard->check_write_allowed(path).has_value(); }

    ostrel::testing::TempDir m_dir;
    fs::path m_root, m_app_data, m_secrets, m_outside;
    std::vector<std::string> m_roots;
    // Declared last and so destroyed first, while the roots its callback reads still exist.
    std::unique_ptr<WriteGuard> m_guard;
};

TEST_F(WriteGuardTest, InsideARootYesOutsideEveryRootNo)
{
    EXPECT_TRUE(writable(m_root / "a.md"));
    EXPECT_TRUE(writable(m_root / "new/sub/file.md")); // does not exist yet
    auto refused = m_guard->check_write_allowed(m_outside / "a.md");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(),
              "Refusing to write to a path outside the workspace or a file you opened. To keep your changes, use Save As.");
    // The text begins with the root, but ".." leads out of it; the verdict follows the resolved
    // path.
    EXPECT_FALSE(writable(m_root / "../outside/a.md"));
    // With a root ending in "/work" this is "/workshop/a.md", so the comparison has to stop at
    // whole path components and not at characters.
    EXPECT_FALSE(writable(m_root.native() + "shop/a.md")); // a sibling whose name begins the same
    EXPECT_TRUE(m_guard->check_write_allowed(std::vector<fs::path>{}));
    // One refused path refuses the whole list, even though the first one is allowed on its own.
    EXPECT_FALSE(m_guard->check_write_allowed(std::vector<fs::path>{m_root / "a.md", m_outside / "b.md"}));
    m_roots.clear();
    EXPECT_FALSE(writable(m_root / "a.md")); // the roots are read anew on every test
}

TEST_F(WriteGuardTest, TheSystemsOwnFilesAreNeverWrittenNorRead)
{
    for (const char* name : {"settings.yaml", "Settings.YAML", "settings.yaml.tmp", "settings.yaml.backup.1", "prompts.yaml-old",
                             "ostrel.db", "ostrel.db-wal", "ostrel.db-shm", "restore-pending", "gesture-opens.json",
                             ".gesture-opens.json.4312.7.tmp", "deeplink-security.yaml", "install_uuid", "trust.yaml",
                             "trust", "trust/snapshot.yaml"}) {
        SCOPED_TRACE(name);
        // The test creates none of these files, so the refusal rests on the path alone. The data
        // folder lies inside a workspace root, which means the protection has to win over the
        // root's permission.
        EXPECT_FALSE(writable(m_app_data / name));
        EXPECT_FALSE(m_guard->check_read_allowed(m_app_data / name));
        // The yes-or-no form must agree with the one that returns an error.
        EXPECT_FALSE(m_guard->is_read_allowed(m_app_data / name));
    }
    for (const fs::path& path : {m_secrets / "secrets.db", m_secrets / "secret.key", m_secrets / "sub/x"}) {
        EXPECT_FALSE(writable(path)) << path;
        EXPECT_FALSE(m_guard->check_read_allowed(path)) << path;
    }
    EXPECT_EQ(m_guard->check_read_allowed(m_app_data / "ostrel.db").error().message(),
              "Refusing to read a file that the application keeps for itself.");
    // The whole folder is the system's, whatever it holds now or later, not a list of names.
    for (const char* name : {"settingsXyaml", "bridge-sessions.json", "ostrel.log", "window-state.json",
                             "sidecars/chat.json", "chat-attachments/a.png", "ostrels/custom.yaml", "models/m.gguf",
                             "import-staging/x/draft.md", "import-staging/x/assets/img-0123456789ab.md",
                             "a-file-of-a-later-version.md", "templates", "."}) {
        SCOPED_TRACE(name);
        // "templates" is refused as a folder although files below it are allowed further down, and
        // "." is the data folder itself.
        EXPECT_FALSE(writable(m_app_data / name));
        EXPECT_FALSE(m_guard->check_read_allowed(m_app_data / name));
        EXPECT_TRUE(m_guard->is_own_file(m_app_data / name));
    }
    // Its name in another letter case is the same folder where case is ignored.
    EXPECT_FALSE(m_guard->check_read_allowed(m_root / "APP-DATA" / "ostrel.log"));
    // The refusal is expected on a case-sensitive file system too, where this would be a separate
    // folder.
    EXPECT_FALSE(writable(m_root / "App-Data" / "notes.md"));
    // The template library is the page's to open and save; staged import pictures to show only.
    EXPECT_TRUE(writable(m_app_data / "templates/letter.md"));
    EXPECT_TRUE(m_guard->check_read_allowed(m_app_data / "templates/letter.md"));
    // The exception is narrow. The same name ending in .md was refused above, and below so are one
    // with capital hex digits and one that does not lie in "assets".
    const fs::path staged = m_app_data / "import-staging/x/assets/img-0123456789ab.png";
    EXPECT_TRUE(m_guard->check_read_allowed(staged));
    EXPECT_FALSE(writable(staged));
    EXPECT_FALSE(m_guard->check_read_allowed(m_app_data / "import-staging/x/assets/img-0123456789AB.png"));
    EXPECT_FALSE(m_guard->check_read_allowed(m_app_data / "import-staging/x/img-0123456789ab.png"));
    // The same names elsewhere are the user's files.
    EXPECT_TRUE(writable(m_root / "settings.yaml"));
    // Shares only its first letters with the data folder, so the own-file rule must not reach it.
    EXPECT_TRUE(writable(m_root / "app-data-notes" / "ostrel.log"));
    EXPECT_TRUE(m_guard->check_read_allowed(m_outside / "settings.yaml"));
    EXPECT_TRUE(m_guard->check_read_allowed(m_outside / "notes.md")); // reading documents is the job

    // A link does not lead around the test.
    fs::create_symlink(m_app_data / "settings.yaml", m_root / "innocent.md");
    // The link lies in the workspace under a harmless name, but its target decides, for reading as
    // well as for writing.
    EXPECT_FALSE(m_guard->check_read_allowed(m_root / "innocent.md"));
    EXPECT_FALSE(writable(m_root / "innocent.md"));
    EXPECT_FALSE(writable(m_root / "." / "app-data" / "ostrel.db"));
}

TEST_F(WriteGuardTest, TheDataFolderAndEveryFolderAboveItAreProtected)
{
    EXPECT_FALSE(writable(m_app_data));
    // A root allows what lies beneath it, yet this one contains the data folder and so is not
    // writable itself.
    EXPECT_FALSE(writable(m_root));
    EXPECT_FALSE(writable("/"));
    EXPECT_FALSE(writable(m_secrets));
    EXPECT_FALSE(m_guard->check_read_allowed(m_app_data)); // listing it would tell its files
    EXPECT_FALSE(m_guard->check_read_allowed(m_secrets));
    EXPECT_TRUE(m_guard->check_read_allowed(m_root)); // a folder above them is the user's to read
    EXPECT_TRUE(writable(m_app_data / "templates/t.md"));
    // The name settings.yaml is special only inside the data folder; as a rename target in the
    // workspace it is ordinary.
    EXPECT_TRUE(m_guard->check_rename_allowed(m_root / "a.md", m_root / "settings.yaml"));
    EXPECT_FALSE(m_guard->check_rename_allowed(m_app_data / "x.md", m_app_data / "ostrel.db"));
}

TEST_F(WriteGuardTest, GesturesGrantAndAreRemembered)
{
    const fs::path a = m_outside / "a.md";
    const fs::path b = m_outside / "b.md";
    EXPECT_FALSE(writable(a));
    m_guard->record_open_gesture(a);
    EXPECT_TRUE(writable(a));
    m_guard->record_open_gesture(b);
    const auto before = read_text(m_guard->registry_file());
    m_guard->record_open_gesture(b); // already the newest: nothing changes
    // The text is compared whole, so even the stored time of the entry must stay as it was.
    EXPECT_EQ(read_text(m_guard->registry_file()), before);
    // Opening a again moves its entry to the end instead of adding a second one: the order a, b
    // becomes b, a, still with two entries.
    m_guard->record_open_gesture(a);
    auto entries = m_guard->gesture_entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].path, b.native());
    EXPECT_EQ(entries[1].path, a.native());

    // A new run: the remembered file is readable at once, writable once the page opens it.
    auto next_run = make_guard();
    EXPECT_EQ(next_run->gesture_entries(), entries);
    EXPECT_TRUE(next_run->is_read_allowed(a));
    EXPECT_FALSE(next_run->check_write_allowed(a));
    // Registering grants writing only for a path the registry already remembers, so a page cannot
    // gain a file just by naming it.
    next_run->register_opened_file(m_outside / "never-opened.md");
    EXPECT_FALSE(next_run->check_write_allowed(m_outside / "never-opened.md"));
    next_run->register_opened_file(b);
    EXPECT_TRUE(next_run->check_write_allowed(b));
    // Registering also makes the entry the newest: the loaded order b, a has become a, b.
    EXPECT_EQ(next_run->gesture_entries().back().path, b.native());
}

TEST_F(WriteGuardTest, RegistryFileLayout)
{
    // The quotes in the name must come out escaped, or the file would no longer be valid JSON.
    m_guard->record_open_gesture(m_outside / "a \"quoted\" name.md");
    const std::string text = read_text(m_guard->registry_file());
    // The pattern has to match the whole text, so the indentation, the order of the members and
    // the missing line break at the end are all fixed. The time is in UTC with an optional
    // fraction of a second.
    EXPECT_THAT(text, MatchesRegex("\\{\n"
                                   "  \"version\": 1,\n"
                                   "  \"entries\": \\[\n"
                                   "    \\{\n"
                                   "      \"path\": \"[^\n]*a \\\\\"quoted\\\\\" name.md\",\n"
                                   "      \"at\": \"[0-9-]{10}T[0-9:]{8}(\\.[0-9]+)?\\+00:00\"\n"
                                   "    \\}\n"
                                   "  \\]\n"
                                   "\\}"));
    // An empty list is written as "[]" on one line, not opened and closed on two.
    EXPECT_EQ(*serialize_gesture_registry({}), "{\n  \"version\": 1,\n  \"entries\": []\n}");
}

TEST_F(WriteGuardTest, RegistryHoldsAtMostFiveHundred)
{
    // Runs from 0 to 500, which makes 501 different files. The limit pushes out the oldest, f0, so
    // f1 becomes the first entry and f500 stays the last.
    for (int i = 0; i <= 500; ++i)
        m_guard->record_open_gesture(m_outside / ("f" + std::to_string(i) + ".md"));
    auto entries = parse_gesture_registry(read_text(m_guard->registry_file()));
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 500u);
    EXPECT_EQ(entries->front().path, (m_outside / "f1.md").native());
    EXPECT_EQ(entries->back().path, (m_outside / "f500.md").native());
}

TEST_F(WriteGuardTest, AnUnreadableRegistryStartsEmpty)
{
    ostrel::testing::LogCapture log;
    // In turn: no version, an entry without its time, a negative version, a repeated key, a list
    // at the top, and text that is not JSON. Each one discards the whole registry and is logged.
    for (const char* text : {"{\"entries\": []}", "{\"version\": 1, \"entries\": [{\"path\": \"/x\"}]}",
                             "{\"version\": -1, \"entries\": []}", "{\"version\": 1, \"version\": 1, \"entries\": []}", "[]", "not json"}) {
        SCOPED_TRACE(text);
        // The temporary stream is closed at the end of this statement, so the guard made below
        // reads the complete text.
        std::ofstream(m_app_data / "gesture-opens.json", std::ios::trunc) << text;
        log.clear();
        EXPECT_TRUE(make_guard()->gesture_entries().empty());
        EXPECT_TRUE(log.contains("unreadable, starting empty: "));
    }
    // Unknown members, another order of keys and a higher version are accepted, and the entry
    // survives with its path and time.
    std::ofstream(m_app_data / "gesture-opens.json", std::ios::trunc)
        << "{\"other\": true, \"entries\": [{\"at\": \"t\", \"path\": \"/p\", \"x\": 1}], \"version\": 7}";
    EXPECT_EQ(make_guard()->gesture_entries(), (std::vector<GestureEntry>{{"/p", "t"}}));
    // A missing file also gives an empty registry, but it is the normal first start and leaves
    // nothing in the log.
    fs::remove(m_app_data / "gesture-opens.json");
    log.clear();
    EXPECT_TRUE(make_guard()->gesture_entries().empty());
    EXPECT_FALSE(log.contains("gesture registry"));
}

TEST_F(WriteGuardTest, RenamesWithinTheFolderOfAnOpenedFile)
{
    const fs::path opened = m_outside / "opened.md";
    m_guard->record_open_gesture(opened);
    // The opened file may take a new name in its own folder, although that target was never
    // granted itself.
    EXPECT_TRUE(m_guard->check_rename_allowed(opened, m_outside / "renamed.md"));
    fs::create_directories(m_outside / "sub");
    EXPECT_FALSE(m_guard->check_rename_allowed(opened, m_outside / "sub/renamed.md"));
    // The right folder is not enough: the source must be a file that was opened. The next line
    // shows that a bare relative target is refused too.
    EXPECT_FALSE(m_guard->check_rename_allowed(m_outside / "other.md", m_outside / "renamed.md"));
    EXPECT_FALSE(m_guard->check_rename_allowed(opened, "renamed.md"));
}

TEST_F(WriteGuardTest, DroppedFilesAreGrantedDroppedFoldersOnlyPicked)
{
    fs::create_directories(m_outside / "dropped");
    const fs::path file = m_outside / "dropped.md";
    std::vector<std::string> dropped{(m_outside / "dropped").native(), file.native()};
    // Takes files and folders in one list and tells them apart: the file becomes writable, while
    // the folder is only noted as picked and gives no right to write inside it.
    m_guard->grant_picked_paths(std::span<const std::string>(dropped));
    EXPECT_TRUE(writable(file));
    EXPECT_FALSE(writable(m_outside / "dropped/inside.md"));
    EXPECT_TRUE(m_guard->was_folder_picked(m_outside / "dropped"));
    // A trailing slash names the same folder, so it must not hide the pick.
    EXPECT_TRUE(m_guard->was_folder_picked(m_outside / "dropped/"));
    EXPECT_FALSE(m_guard->was_folder_picked(m_outside));

    // Granting a folder that does not exist has no effect, so a path below it stays refused.
    m_guard->grant_folder(m_outside / "does-not-exist");
    EXPECT_FALSE(writable(m_outside / "does-not-exist/x.md"));
    m_guard->grant_folder(m_outside / "dropped");
    EXPECT_TRUE(writable(m_outside / "dropped/inside.md"));
    // A folder grant reaches any depth, including subfolders that do not exist yet.
    EXPECT_TRUE(writable(m_outside / "dropped/new/deeper.md"));
    // Unlike a folder, a file may be granted before it exists. The grant covers exactly this path
    // and not a longer name that begins with it.
    m_guard->grant_file(m_outside / "save-as-target.md");
    EXPECT_TRUE(writable(m_outside / "save-as-target.md"));
    EXPECT_FALSE(writable(m_outside / "save-as-target.md.bak"));
}

TEST_F(WriteGuardTest, StartUpGuardTakesItsRootsFromTheSettingsFile)
{
    auto config = std::make_shared<OstrelConfig>(m_app_data);
    // The template library's folder, which start-up makes before the guard (the restore of the
    // built-in templates), is granted; the guard itself makes nothing.
    auto without_library = start_write_guard(config, m_dir / "config");
    EXPECT_FALSE(fs::exists(m_app_data / "templates"));
    EXPECT_FALSE(without_library->check_write_allowed(m_app_data / "templates/contract.md"));
    fs::create_directories(m_app_data / "templates");
    auto guard = start_write_guard(config, m_dir / "config");
    EXPECT_FALSE(guard->check_write_allowed(m_root / "a.md")); // no settings file: no roots
    EXPECT_TRUE(guard->check_write_allowed(m_app_data / "templates/contract.md"));

    // Written after the guard was made, and the very next check already honours it, so the roots
    // are read from the file when needed. The second root does not exist and must not spoil the
    // first.
    std::ofstream(config->settings_path()) << "workspaces:\n  roots:\n  - path: " << m_root.native()
                                          << "\n    indexing: true\n  - path: " << (m_dir / "missing").native() << "\n";
    EXPECT_TRUE(guard->check_write_allowed(m_root / "a.md"));
    EXPECT_FALSE(guard->check_write_allowed(m_outside / "a.md"));
    EXPECT_FALSE(guard->check_write_allowed(m_app_data / "settings.yaml"));
    EXPECT_TRUE(guard->check_write_allowed(m_app_data / "templates/t.md"));
    EXPECT_FALSE(guard->check_write_allowed(m_dir / "config/ostrel/secrets.db"));

    // Settings that cannot be parsed yield no roots at all; the roots read a moment ago are not
    // kept in use.
    std::ofstream(config->settings_path(), std::ios::trunc) << "workspaces: [unclosed\n";
    EXPECT_FALSE(guard->check_write_allowed(m_root / "a.md"));
    EXPECT_EQ(read_text(config->settings_path()), "workspaces: [unclosed\n"); // the guard repairs nothing
}

// The checks of one call answer as the guard's own checks do.
TEST_F(WriteGuardTest, ACallsChecksAnswerAsTheGuardDoes)
{
    fs::create_symlink(m_app_data / "settings.yaml", m_root / "innocent.md");
    // One call object serves the whole list, so what it remembers from one path must not colour
    // the verdict on the next.
    WriteGuardCall call(*m_guard);
    for (const fs::path& path :
         {m_root / "a.md", m_root / "new/sub/file.md", m_outside / "a.md", m_app_data / "settings.yaml",
          m_app_data / "Ostrel.db-wal", m_app_data / "trust/snapshot.yaml", m_app_data, m_root, m_secrets,
          m_secrets / "secrets.db", m_root / "innocent.md", m_app_data / "templates/t.md",
          m_root / "." / "app-data" / "ostrel.db"}) {
        SCOPED_TRACE(path.native());
        // Compared with the guard's own verdict instead of a fixed value, so the two cannot drift
        // apart unnoticed.
        EXPECT_EQ(call.check_write_allowed(path).has_value(), writable(path));
        EXPECT_EQ(call.check_read_allowed(path).has_value(), m_guard->check_read_allowed(path).has_value());
    }
    EXPECT_EQ(call.check_read_allowed(m_secrets / "secret.key").error().message(), kReadRefusal);
    EXPECT_EQ(call.check_write_allowed(m_outside / "a.md").error().message(), kWriteRefusal);
}

// A call resolves the protected folders once; the next call resolves them again, so a data folder
// replaced by a link into the workspace protects the files it now holds.
TEST_F(WriteGuardTest, ADataFolderReplacedByALinkIsSeenByTheNextCall)
{
    const fs::path data = m_dir / "data";
    fs::create_directories(data);
    fs::create_directories(m_root / "notes");
    WriteGuardConfig config;
    // This data folder lies outside the workspace root, so at first nothing under work/notes is
    // protected.
    config.app_data_dir = data;
    config.workspace_roots = [this] { return m_roots; };
    auto guard = load_write_guard(data / "gesture-opens.json", std::move(config));
    const fs::path settings = m_root / "notes/settings.yaml";
    {
        // The block ends this call before the folder is swapped; the call made after the swap has
        // to resolve the folders afresh.
        WriteGuardCall call(*guard);
        EXPECT_TRUE(call.check_write_allowed(settings));
        EXPECT_TRUE(call.check_read_allowed(settings));
    }
    // Moving the real folder away frees its name for the link. From then on "data" resolves to
    // work/notes, and settings.yaml there counts as a file of the data folder.
    fs::rename(data, m_dir / "data-before");
    fs::create_directory_symlink(m_root / "notes", data);
    WriteGuardCall call(*guard);
    EXPECT_FALSE(call.check_write_allowed(settings));
    EXPECT_FALSE(call.check_read_allowed(settings));
    EXPECT_FALSE(call.check_write_allowed(m_root / "notes"));
    // Everything the folder now holds is the system's.
    EXPECT_FALSE(call.check_write_allowed(m_root / "notes/contract.md"));
    EXPECT_FALSE(call.check_read_allowed(m_root / "notes/contract.md"));
    // Protection covers the link's target only; a file beside notes in the same root stays
    // writable.
    EXPECT_TRUE(call.check_write_allowed(m_root / "contract.md"));
    // The guard was loaded before the swap, yet its direct check sees the new target as well.
    EXPECT_FALSE(guard->check_write_allowed(settings));
}

// A call that read the settings itself hands the roots to its checks only when they are the
// settings the guard reads; roots read from another file are never taken.
TEST_F(WriteGuardTest, ACallTakesRootsOnlyFromTheGuardsSettingsFile)
{
    auto config = std::make_shared<OstrelConfig>(m_app_data);
    std::ofstream(config->settings_path()) << "workspaces:\n  roots:\n  - path: " << m_root.native() << "\n";
    auto guard = start_write_guard(config, m_dir / "config");
    // The settings file names m_root and this function names m_outside, so the verdicts show which
    // of the two sources was used.
    auto outside_only = [this] { return std::vector<std::string>{m_outside.native()}; };
    {
        WriteGuardCall call(*guard);
        // The path is not the guard's settings file, so the offered roots are ignored and the ones
        // from the settings stay in force.
        call.take_roots_from(m_dir / "other-settings.yaml", outside_only);
        EXPECT_TRUE(call.check_write_allowed(m_root / "a.md"));
        EXPECT_FALSE(call.check_write_allowed(m_outside / "a.md"));
    }
    WriteGuardCall call(*guard);
    // With the matching path the offered roots replace those of the file instead of adding to
    // them: m_root, still listed on disk, is refused for this call.
    call.take_roots_from(config->settings_path(), outside_only);
    EXPECT_FALSE(call.check_write_allowed(m_root / "a.md"));
    EXPECT_TRUE(call.check_write_allowed(m_outside / "a.md"));
    EXPECT_FALSE(call.check_write_allowed(m_app_data / "settings.yaml"));
}

} // namespace
} // namespace ostrel
