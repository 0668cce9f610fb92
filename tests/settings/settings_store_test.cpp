// settings.yaml's readers and writers on real files: the strict reader never writes, the
// repairing reader creates, sets aside and records, saves are atomic, and the recovery goes from
// detection at start to restore or dismissal.

#include <fstream>
#include <thread>

#include <gmock/gmock.h>

#include "settings/settings_store.hpp"
#include "settings/user_config_yaml.hpp"
#include "settings_fixture.hpp"
#include "support/log_capture.hpp"

namespace ostrel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

using SettingsStoreTest = SettingsFixture;

TEST_F(SettingsStoreTest, TheHandleDerivesItsPathsAndSharesOneRecoverySlot)
{
    auto handle = new_app_config("/srv/dätä/com.ostrel.app");
    EXPECT_EQ(handle.database_path(), std::filesystem::path("/srv/dätä/com.ostrel.app/ostrel.db"));
    EXPECT_EQ(handle.settings_path(), std::filesystem::path("/srv/dätä/com.ostrel.app/settings.yaml"));
    EXPECT_EQ(handle.settings_backup_path(), std::filesystem::path("/srv/dätä/com.ostrel.app/settings.yaml.backup"));
    EXPECT_FALSE(std::filesystem::exists("/srv/dätä")); // building the handle touches nothing

    // The copy is made before the record is set, so finding the record through it shows that
    // copies share one slot and don't each take a snapshot. The second handle, built from the same
    // path, has an empty slot: sharing comes from copying, not from equal paths.
    auto copy = handle;
    {
        // The inner block releases the slot's mutex before pending_config_recovery reads the slot.
        std::lock_guard lock(handle.recovery_slot().mutex);
        handle.recovery_slot().pending = PendingRecovery{"b", "e", 1};
    }
    EXPECT_EQ(pending_config_recovery(copy), (PendingRecovery{"b", "e", 1}));
    EXPECT_FALSE(pending_config_recovery(new_app_config("/srv/dätä/com.ostrel.app")));
}

TEST_F(SettingsStoreTest, TheStrictReaderNeverWrites)
{
    // With no file the strict reader answers with the defaults, and the folder stays empty.
    EXPECT_EQ(*read_user_config(*config), default_user_config());
    EXPECT_THAT(data_files(), ElementsAre());

    write_settings("editor:\n  font_size: [1]\n");
    auto refused = read_user_config(*config);
    ASSERT_FALSE(refused);
    // The column points at the value, not the key: two spaces, "font_size:" up to column 12, a
    // space, then the bracket at 14.
    EXPECT_EQ(refused.error().message(), "editor.font_size: invalid type: sequence, expected u32 at line 2 column 14");

    write_settings("editor:\n  theme: dark\n"); // version 1: read as it is, not upgraded
    // A file without defaults_version counts as version 1, while newly written defaults carry 2.
    EXPECT_EQ(read_user_config(*config)->editor.defaults_version, 1u);
    EXPECT_EQ(settings_text(), "editor:\n  theme: dark\n");
    EXPECT_THAT(data_files(), ElementsAre("settings.yaml"));
}

// The same text read again gives what it gave, unless the home folder, where a relative root is
// anchored, is another; a changed text is read anew.
TEST_F(SettingsStoreTest, ATextReadAgainGivesTheSettingsOfItsHome)
{
    const char* old_home = std::getenv("HOME");
    // The value is copied because a later setenv may invalidate the pointer getenv returned. The
    // pointer itself is then used only to tell an unset HOME from an empty one.
    const std::string saved_home = old_home ? old_home : "";
    const auto first_root = [&] { return read_user_config(*config).value().workspaces.roots.at(0).path; };
    write_settings("workspaces:\n  roots:\n    - path: Notes\n");
    setenv("HOME", (home.path() / "one").c_str(), 1);
    const std::string in_one = first_root();
    const std::string in_one_again = first_root();
    // The file is unchanged here and only HOME differs, so a result remembered by text alone would
    // wrongly give the path below "one".
    setenv("HOME", (home.path() / "two").c_str(), 1);
    const std::string in_two = first_root();
    write_settings("workspaces:\n  roots:\n    - path: Drafts\n");
    const std::string changed = first_root();
    // HOME is put back before the checks, so a failed expectation can't leave the changed value to
    // later tests in this process.
    if (old_home)
        setenv("HOME", saved_home.c_str(), 1);
    else
        unsetenv("HOME");
    EXPECT_EQ(in_one, (home.path() / "one" / "Notes").string());
    EXPECT_EQ(in_one_again, in_one);
    EXPECT_EQ(in_two, (home.path() / "two" / "Notes").string());
    EXPECT_EQ(changed, (home.path() / "two" / "Drafts").string());
}

TEST_F(SettingsStoreTest, TheWrittenFormHasEveryKeyInOrder)
{
    auto settings = default_user_config();
    settings.embedding_model = EmbeddingModelType::OpenAI;
    // One absolute and one "~" root: the second has to reach the file as written, not expanded.
    settings.workspaces.roots = {{"/w/one", true}, {"~/two", false}};
    ASSERT_TRUE(save_user_config(*config, settings));
    EXPECT_EQ(settings_text(), R"(embeddings_enabled: true
embedding_model: open_a_i
background_indexing: true
auto_suggest_categories: true
ostrels_ui:
  quick_actions:
    enabled: true
    items:
    - risk-assessment
    - playbook-check
    - summarize
    - plain-language-notes
    - refine
    - change-tone
    - translate
    - expand
    - simplify
    max_visible: 6
  selection_toolbar:
    enabled: true
    items:
    - refine
    - translate
    - fix-grammar
  file_context_menu:
    enabled: true
    items:
    - summarize
    - risk-assessment
    - extract-key-points
  command_palette:
    enabled: true
    show_recent: true
    recent_limit: 5
  shortcuts: {}
editor:
  font_prose: system
  font_code: jetbrains-mono
  font_code_ligatures: true
  font_size: 16
  content_width: default
  code_word_wrap: false
  render_mermaid: true
  theme: system
  defaults_version: 2
workspaces:
  roots:
  - path: /w/one
    indexing: true
  - path: ~/two
    indexing: false
)");
    // Reading the text back must give equal settings, which covers the open_a_i spelling and the
    // "~" root in the other direction.
    EXPECT_EQ(*read_user_config(*config), settings);
}

// A data folder whose settings.yaml can be read and replaced, but whose temporary file names are
// too long for the system: every save fails at the creation of the temporary file, for any user
// (permissions would not stop the tests when they run as root).
std::filesystem::path folder_where_saves_fail(const std::filesystem::path& under)
{
    std::filesystem::path folder = under;
    // Linux allows a path 4095 bytes besides the closing null, and a single name usually 255, so
    // the length is built from names of 240. The loop stops once another such name and
    // "/settings.yaml" (14 bytes) would no longer fit comfortably.
    while (folder.string().size() + 1 + 240 + 1 + 14 < 4095)
        folder /= std::string(240, 'd');
    // The target is 4078. settings.yaml then has a path of 4092 bytes, which fits, while even the
    // shortest suffix, such as ".1.0.tmp" with 8 bytes, makes 4100.
    const auto target = 4095 - 14 - 1 - 2; // room for "/settings.yaml", none for ".<pid>.<n>.tmp"
    // The last name fills the gap, less one byte for its slash: a folder of 3900 bytes gets 177
    // more, and 3900 + 1 + 177 = 4078.
    const auto rest = target - folder.string().size() - 1;
    folder /= std::string(rest, 'e');
    std::filesystem::create_directories(folder);
    return folder;
}

TEST_F(SettingsStoreTest, AFailedSaveLeavesTheOldFileAndNoTemporaryFile)
{
    auto cramped = new_app_config(folder_where_saves_fail(home.path()));
    {
        // The stream is a temporary, closed at the end of the statement, so the text is on disk
        // before the save is tried.
        std::ofstream(cramped.settings_path()) << "editor:\n  theme: dark\n";
    }
    auto refused = save_user_config(cramped, default_user_config());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "File name too long (os error 36)");
    EXPECT_EQ(read_text(cramped.settings_path()), "editor:\n  theme: dark\n");
    // One entry, settings.yaml itself, may remain in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cramped.app_data_dir()), {}), 1);

    // A folder in the target's place: the final rename fails, and the temporary file goes.
    std::filesystem::create_directories(settings_path() / "inside");
    // In this folder the temporary name is short enough, so the save gets past the creation step
    // that stopped the cramped one. The folder in the way isn't empty, and a file can't be renamed
    // over it.
    auto blocked = save_user_config(*config, default_user_config());
    ASSERT_FALSE(blocked);
    EXPECT_THAT(data_files(), ElementsAre("settings.yaml"));
    EXPECT_TRUE(std::filesystem::is_directory(settings_path()));
}

// Six threads load the same damaged file. If a late one repaired again, it would set aside the
// fresh defaults and overwrite the only copy of the damaged text.
TEST_F(SettingsStoreTest, TwoLoadsMeetingADamagedFileRepairItOnce)
{
    write_settings("workspaces: [\n");
    LogCapture log;
    std::vector<std::thread> threads;
    // The vector has its full size before the threads start and each thread writes its own
    // element, so the results need no lock.
    std::vector<Result<UserConfig>> results(6);
    for (std::size_t thread_idx = 0; thread_idx < results.size(); ++thread_idx)
        threads.emplace_back([&, thread_idx] { results[thread_idx] = load_user_config(*config); });
    for (auto& thread : threads)
        thread.join();
    // Every load succeeds with the defaults, whether it did the repair or came after it.
    for (const auto& result : results)
        EXPECT_EQ(*result, default_user_config());
    EXPECT_EQ(read_text(backup_path()), "workspaces: [\n");
    int backups = 0;
    for (const auto& line : log.lines())
        backups += line.find("Corrupted config backed up to") != std::string::npos;
    EXPECT_EQ(backups, 1);
    EXPECT_THAT(data_files(), ElementsAre("settings.yaml", "settings.yaml.backup"));
}

TEST_F(SettingsStoreTest, ANewerDamagedFileReplacesTheBackupAndTheRecord)
{
    // The first load leaves good defaults in settings.yaml, so the second text is a new damage and
    // not the old one met again.
    write_settings("editor: [1\n");
    ASSERT_TRUE(load_user_config(*config));
    write_settings("workspaces:\n  roots:\n  - path: /only\n    indexing: maybe\n");
    ASSERT_TRUE(load_user_config(*config));
    EXPECT_EQ(read_text(backup_path()), "workspaces:\n  roots:\n  - path: /only\n    indexing: maybe\n");
    auto recovery = pending_config_recovery(*config);
    ASSERT_TRUE(recovery);
    // This text is valid YAML with a wrong type in one root, unlike the first, which doesn't
    // parse. The record must name the newer error.
    EXPECT_THAT(recovery->error, HasSubstr("workspaces.roots[0].indexing: invalid type"));
    EXPECT_EQ(recovery->salvageable_roots, 1u); // the line rescue finds it
}

TEST_F(SettingsStoreTest, AMigrationThatCannotBeSavedIsUsedAndRetried)
{
    // The old fonts can be read here but the upgraded settings can't be saved, so the load has to
    // succeed with values that exist only in memory.
    auto cramped = new_app_config(folder_where_saves_fail(home.path()));
    const std::string old_block = "editor:\n  font_prose: inter\n  font_code: sf-mono\n";
    {
        std::ofstream(cramped.settings_path()) << old_block;
    }
    LogCapture log;
    // The failed save leaves the old block on disk, so the second load meets version 1 again and
    // warns again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto loaded = load_user_config(cramped);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->editor.font_prose, "system");
        EXPECT_EQ(loaded->editor.font_code, "jetbrains-mono");
        EXPECT_EQ(loaded->editor.defaults_version, 2u);
    }
    int warnings = 0;
    for (const auto& line : log.lines())
        warnings += line.find("Editor defaults migrated in memory but not saved: File name too long") != std::string::npos;
    EXPECT_EQ(warnings, 2); // every load tries again
    EXPECT_EQ(read_text(cramped.settings_path()), old_block);

    // Where it can be saved, it is saved once.
    write_settings(old_block);
    ASSERT_TRUE(load_user_config(*config));
    // The strict reader doesn't upgrade, so a version of 2 can only come from the file.
    EXPECT_EQ(read_user_config(*config)->editor.defaults_version, 2u);
}

TEST_F(SettingsStoreTest, AnUndecidedBackupIsReArmedAtTheNextStart)
{
    write_settings("editor:\n  font_size: big\nworkspaces:\n  roots:\n  - path: /a\n");
    ASSERT_TRUE(load_user_config(*config));

    // The next process: a fresh handle, as start-up builds it.
    auto next_start = new_app_config(config->app_data_dir());
    LogCapture log;
    detect_config_backup(next_start);
    auto recovery = pending_config_recovery(next_start);
    ASSERT_TRUE(recovery);
    // The parse error lived in the first handle's slot, so a general message replaces it. The root
    // count is worked out again from the backup.
    EXPECT_EQ(*recovery, (PendingRecovery{backup_path().string(), "settings.yaml could not be read in a previous session", 1}));
    EXPECT_TRUE(log.contains("Found an undecided config backup at " + backup_path().string() +
                             " \u2014 re-arming recovery"));

    // A recovery already recorded is kept.
    detect_config_backup(*config);
    // The first handle still has its own error, which says more than the general message would.
    EXPECT_THAT(pending_config_recovery(*config)->error, HasSubstr("font_size"));
    // No backup: nothing is recorded.
    auto elsewhere = new_app_config(home.path() / "empty");
    // This folder was never created, and detection has to accept that too.
    detect_config_backup(elsewhere);
    EXPECT_FALSE(pending_config_recovery(elsewhere));
}

// One bad value costs its whole top-level key: font_size takes theme: dark with it, while
// background_indexing and the roots are judged separately.
TEST_F(SettingsStoreTest, RestoreKeepsTheRootsThatStillQualify)
{
    const auto kept = home.path() / "kept";
    std::filesystem::create_directories(kept / "inner");
    const auto missing = home.path() / "gone";
    // The roots are tried in order against those already accepted. The first is kept, the second
    // doesn't exist, the third is the first with a slash added, and the fourth lies inside the
    // first.
    write_settings(str_cat("editor:\n  font_size: big\n  theme: dark\nbackground_indexing: false\nworkspaces:\n  roots:\n",
                           "  - path: ", kept.string(), "\n    indexing: true\n",
                           "  - path: ", missing.string(), "\n",
                           "  - path: ", kept.string(), "/\n",
                           "  - path: ", (kept / "inner").string(), "\n"));
    ASSERT_TRUE(load_user_config(*config));
    LogCapture log;
    auto outcome = restore_settings_backup(*config);
    ASSERT_TRUE(outcome) << outcome.error().message();
    EXPECT_THAT(outcome->dropped_keys, ElementsAre("editor"));
    // Dropped roots are reported as the backup wrote them, trailing slash included.
    EXPECT_THAT(outcome->dropped_roots, ElementsAre(missing.string(), kept.string() + "/", (kept / "inner").string()));
    ASSERT_EQ(outcome->settings.workspaces.roots.size(), 1u);
    // The kept root is stored in canonical form, which differs from the written path when the
    // temporary folder is reached through a link.
    EXPECT_EQ(outcome->settings.workspaces.roots[0], (WorkspaceRoot{std::filesystem::canonical(kept).string(), true}));
    EXPECT_FALSE(outcome->settings.background_indexing);
    EXPECT_EQ(*read_user_config(*config), outcome->settings);
    EXPECT_TRUE(log.contains("Restore: dropping root " + missing.string() + ": Path does not exist: " + missing.string()));
    EXPECT_TRUE(log.contains(": Root already exists: " + kept.string() + "/"));
    EXPECT_TRUE(log.contains("Nested root: "));
    EXPECT_TRUE(log.contains("Restored settings from backup: 1 roots (3 dropped), 1 keys dropped"));
    EXPECT_FALSE(pending_config_recovery(*config));
    // The restored backup is renamed, so nothing is left at the backup path for a later start to
    // offer again.
    EXPECT_THAT(data_files(), ElementsAre("settings.yaml", "settings.yaml.backup.restored"));

    auto again = restore_settings_backup(*config);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message(), "No settings recovery is pending, nothing to restore");
}

TEST_F(SettingsStoreTest, RestoreWithoutTheBackupFileFailsAndStaysRecorded)
{
    write_settings("editor: [\n");
    ASSERT_TRUE(load_user_config(*config));
    // The record outlives the file here, so the restore passes the pending check and fails only
    // when it reads the backup.
    std::filesystem::remove(backup_path());
    auto refused = restore_settings_backup(*config);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(),
              "Cannot read backup " + backup_path().string() + ": No such file or directory (os error 2)");
    // A failed restore must not clear the record, or the recovery would be lost without a
    // decision.
    EXPECT_TRUE(pending_config_recovery(*config));
}

TEST_F(SettingsStoreTest, DismissParksTheBackupAndClearsTheRecord)
{
    write_settings("editor: [\n");
    ASSERT_TRUE(load_user_config(*config));
    dismiss_pending_recovery(*config);
    EXPECT_FALSE(pending_config_recovery(*config));
    EXPECT_THAT(data_files(), ElementsAre("settings.yaml", "settings.yaml.backup.dismissed"));
    // Dismissing renames the backup and keeps its text, so the damaged settings can still be
    // recovered by hand.
    EXPECT_EQ(read_text(config->app_data_dir() / "settings.yaml.backup.dismissed"), "editor: [\n");

    // The capture starts after the first dismissal, so it holds only what the second one logs.
    LogCapture log;
    dismiss_pending_recovery(*config); // nothing recorded, no backup: nothing moves, nothing logged
    EXPECT_THAT(data_files(), ElementsAre("settings.yaml", "settings.yaml.backup.dismissed"));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(SettingsStoreTest, AChangeThatFailsSavesNothing)
{
    // This load creates settings.yaml, which gives the later comparison a real text.
    ASSERT_TRUE(load_user_config(*config));
    const auto before = settings_text();
    auto refused = update_user_config(*config, [](UserConfig& settings) -> Result<void> {
        // The theme is changed before the failure, so a save that ignored the result would show up
        // in the file.
        settings.editor.theme = "dark";
        return fail("Root not found: /x");
    });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "Root not found: /x");
    EXPECT_EQ(settings_text(), before);
}

// The change function calls load_user_config while update_user_config is still running. A lock
// held across both that the same thread can't take twice would hang here.
TEST_F(SettingsStoreTest, AChangeMayReadAndSaveTheSettingsItself)
{
    auto updated = update_user_config(*config, [&](UserConfig& settings) -> Result<void> {
        auto current = OSTREL_TRY(load_user_config(*config));
        // The default is true, so the saved value must be false.
        settings.auto_suggest_categories = !current.auto_suggest_categories;
        return ok();
    });
    ASSERT_TRUE(updated);
    EXPECT_FALSE(read_user_config(*config)->auto_suggest_categories);
}

} // namespace
} // namespace ostrel::testing
