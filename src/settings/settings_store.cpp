#include "settings/settings_store.hpp"
#include "settings/settings_update_if_changed.hpp"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <variant>

#include <unistd.h>

#include "settings/salvage_user_config.hpp"
#include "settings/settings_file.hpp"
#include "settings/settings_log.hpp"
#include "settings/user_config_yaml.hpp"
#include "settings/workspace_roots.hpp"
#include "util/temporary_journal.hpp"
#include "util/text.hpp"
#include "util/workspace_path.hpp"

namespace ostrel {

namespace {

// Every change of a settings file in this process happens under this lock; see the header.
std::recursive_mutex& settings_writer_lock()
{
    static std::recursive_mutex lock;
    return lock;
}


// Where a root typed as a relative path is anchored: the user's home folder, as "~/" would be,
// which is also the folder a desktop launch starts in. Not the settings file's own folder: that is
// the data folder, which the program keeps for itself, so no root there could be used. Without a
// home folder, the settings file's folder still gives one path.
std::filesystem::path relative_roots_base(const OstrelConfig& config)
{
    return home_folder().value_or(config.settings_path().parent_path());
}

// The last settings read from a text, and what they were read from.
struct ReadSettings {
    std::mutex mutex;
    std::string text;
    std::filesystem::path base;
    std::optional<UserConfig> settings;
};

// The settings as the file reads, each relative root anchored: one absolute path for every
// reader, whatever folder the program was started in.
//
// Most calls of the page read the file again, and it is almost always the text read last time:
// those bytes give the settings read last time without decoding the YAML again.
Result<UserConfig> settings_of_text(const OstrelConfig& config, std::string_view text)
{
    static ReadSettings last;
    std::error_code ignored;
    const std::filesystem::path base = std::filesystem::absolute(relative_roots_base(config), ignored);
    {
        std::lock_guard lock(last.mutex);
        if (last.settings && last.text == text && last.base == base)
            return *last.settings;
    }
    auto settings = OSTREL_TRY(deserialize_user_config(text));
    anchor_relative_roots(settings.workspaces.roots, base);
    std::lock_guard lock(last.mutex);
    last.text = text;
    last.base = base;
    last.settings = settings;
    return settings;
}

SalvagedUserConfig salvaged_of_text(const OstrelConfig& config, std::string_view text)
{
    auto salvaged = salvage_user_config(text);
    anchor_relative_roots(salvaged.settings.workspaces.roots, relative_roots_base(config));
    return salvaged;
}

std::string first_line(std::string_view text)
{
    auto line = text.substr(0, text.find('\n'));
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return std::string(line);
}

void record_recovery(const OstrelConfig& config, PendingRecovery recovery)
{
    std::lock_guard lock(config.recovery_slot().mutex);
    config.recovery_slot().pending = std::move(recovery);
}

std::optional<PendingRecovery> take_recovery(const OstrelConfig& config)
{
    std::lock_guard lock(config.recovery_slot().mutex);
    return std::exchange(config.recovery_slot().pending, std::nullopt);
}

// Whether a load saves the upgrade of an old editor block at once (a plain load) or leaves it to the
// save of the update it serves, which then carries it (a refused update writes nothing).
enum class MigrationSave { Now, WithUpdate };

// Saves the upgrade of an editor block below the current version. A failed save is reported and
// the upgraded settings are used all the same; the next load tries again.
UserConfig with_editor_migration(const OstrelConfig& config, UserConfig settings, MigrationSave save = MigrationSave::Now)
{
    if (!migrate_editor_defaults(settings.editor))
        return settings;
    if (save == MigrationSave::WithUpdate)
        return settings;
    if (auto saved = save_user_config(config, settings))
        settings_logger()->info("Editor defaults migrated to version {}", kEditorDefaultsVersion);
    else
        settings_logger()->warn("Editor defaults migrated in memory but not saved: {}", saved.error().message());
    return settings;
}

void park_config_backup(const OstrelConfig& config, std::string_view suffix)
{
    const auto backup = config.settings_backup_path();
    auto exists = settings_file_exists(backup);
    if (exists && !*exists)
        return;
    auto parked = backup;
    parked += str_cat(".", suffix);
    if (auto moved = move_file_durably(backup, parked); !moved)
        settings_logger()->warn("Could not park config backup {}: {}", display_path(backup), moved.error().message());
}

struct Loaded {
    UserConfig settings;
    std::optional<Error> unreadable; // the file is there but could not be read
};

// The slow path, under the writer lock: the file is looked at again, since another writer may
// have repaired it meanwhile.
Result<Loaded> load_and_repair(const OstrelConfig& config, MigrationSave migration = MigrationSave::Now)
{
    std::lock_guard writer(settings_writer_lock());
    const auto& path = config.settings_path();
    auto exists = settings_file_exists(path);
    if (exists && !*exists) {
        settings_logger()->info("Config file not found, creating defaults");
        auto defaults = default_user_config();
        OSTREL_TRY_VOID(save_user_config(config, defaults));
        return Loaded{std::move(defaults), std::nullopt};
    }
    auto text = exists ? read_settings_text(path) : Result<std::string>(fail(exists.error()));
    if (!text) {
        settings_logger()->error("Config read error: {}", text.error().message());
        return Loaded{default_user_config(), text.error()};
    }
    auto settings = settings_of_text(config, *text);
    if (settings)
        return Loaded{with_editor_migration(config, std::move(*settings), migration), std::nullopt};

    const std::string& parse_error = settings.error().message();
    settings_logger()->error("Config parse error: {}", parse_error);
    const auto backup = config.settings_backup_path();
    OSTREL_TRY_VOID(move_file_durably(path, backup));
    settings_logger()->warn("Corrupted config backed up to {}", display_path(backup));
    auto defaults = default_user_config();
    OSTREL_TRY_VOID(save_user_config(config, defaults));
    auto salvaged = salvaged_of_text(config, *text);
    record_recovery(config, {display_path(backup), first_line(parse_error), salvaged.settings.workspaces.roots.size()});
    return Loaded{std::move(defaults), std::nullopt};
}

// The fast path without a lock: a good file whose editor block is current. Anything else goes
// to the slow path, unlogged.
std::optional<UserConfig> load_current(const OstrelConfig& config)
{
    auto text = read_settings_text(config.settings_path());
    if (!text)
        return std::nullopt;
    auto settings = settings_of_text(config, *text);
    if (!settings || settings->editor.defaults_version < kEditorDefaultsVersion)
        return std::nullopt;
    return std::move(*settings);
}

} // namespace

Result<UserConfig> read_user_config(const OstrelConfig& config)
{
    const auto& path = config.settings_path();
    if (!OSTREL_TRY(settings_file_exists(path)))
        return default_user_config();
    auto text = OSTREL_TRY(read_settings_text(path));
    return settings_of_text(config, text);
}

Result<UserConfig> load_user_config(const OstrelConfig& config)
{
    if (auto current = load_current(config))
        return std::move(*current);
    return OSTREL_TRY(load_and_repair(config)).settings;
}

Result<void> save_user_config(const OstrelConfig& config, const UserConfig& settings)
{
    auto text = OSTREL_TRY(serialize_user_config(settings));
    std::lock_guard writer(settings_writer_lock());
    // Saves never share a temporary file: each name carries the process id and a fresh value, in the
    // one form the start-up clean-up recognises, and is journaled until the save ends.
    const JournaledTemporary temporary(config.settings_path());
    return replace_file_durably(config.settings_path(), temporary.path(), text);
}

Result<UserConfig> update_user_config_if_changed(const OstrelConfig& config,
                                                const std::function<Result<bool>(UserConfig&)>& change)
{
    std::lock_guard writer(settings_writer_lock());
    UserConfig settings;
    if (auto current = load_current(config)) {
        settings = std::move(*current);
    } else {
        auto loaded = OSTREL_TRY(load_and_repair(config, MigrationSave::WithUpdate));
        if (loaded.unreadable)
            return fail("Config read error: ", loaded.unreadable->message());
        settings = std::move(loaded.settings);
    }
    if (OSTREL_TRY(change(settings)))
        OSTREL_TRY_VOID(save_user_config(config, settings));
    return settings;
}

Result<UserConfig> update_user_config(const OstrelConfig& config, const std::function<Result<void>(UserConfig&)>& change)
{
    return update_user_config_if_changed(config, [&](UserConfig& settings) -> Result<bool> {
        OSTREL_TRY_VOID(change(settings));
        return true;
    });
}

std::optional<PendingRecovery> pending_config_recovery(const OstrelConfig& config)
{
    std::lock_guard lock(config.recovery_slot().mutex);
    return config.recovery_slot().pending;
}

void detect_config_backup(const OstrelConfig& config)
{
    if (pending_config_recovery(config))
        return;
    const auto backup = config.settings_backup_path();
    auto text = read_settings_text(backup);
    if (!text)
        return;
    auto salvaged = salvaged_of_text(config, *text);
    const std::string shown = normalize_path_string(path_text(backup));
    settings_logger()->warn("Found an undecided config backup at {} \u2014 re-arming recovery", shown);
    std::lock_guard lock(config.recovery_slot().mutex);
    if (!config.recovery_slot().pending)
        config.recovery_slot().pending = PendingRecovery{shown, "settings.yaml could not be read in a previous session",
                                                         salvaged.settings.workspaces.roots.size()};
}

Result<RestoreOutcome> restore_settings_backup(const OstrelConfig& config)
{
    // Held to the end, so no load can set a new backup aside between the read and the park.
    std::lock_guard writer(settings_writer_lock());
    if (!pending_config_recovery(config))
        return fail("No settings recovery is pending, nothing to restore");
    const auto backup = config.settings_backup_path();
    auto text = read_settings_text(backup);
    if (!text)
        return fail("Cannot read backup ", display_path(backup), ": ", text.error().message());
    auto salvaged = salvaged_of_text(config, *text);

    RestoreOutcome outcome;
    std::vector<WorkspaceRoot> kept;
    for (const auto& root : salvaged.settings.workspaces.roots) {
        auto checked = validate_new_root(kept, root.path);
        if (auto* canonical = std::get_if<std::string>(&checked)) {
            kept.push_back({std::move(*canonical), root.indexing});
        } else {
            settings_logger()->warn("Restore: dropping root {}: {}", root.path,
                                    format_root_error(std::get<RootError>(checked)));
            outcome.dropped_roots.push_back(root.path);
        }
    }
    salvaged.settings.workspaces.roots = std::move(kept);
    OSTREL_TRY_VOID(save_user_config(config, salvaged.settings));
    take_recovery(config);
    park_config_backup(config, "restored");
    settings_logger()->info("Restored settings from backup: {} roots ({} dropped), {} keys dropped",
                            salvaged.settings.workspaces.roots.size(), outcome.dropped_roots.size(),
                            salvaged.dropped_keys.size());
    outcome.settings = std::move(salvaged.settings);
    outcome.dropped_keys = std::move(salvaged.dropped_keys);
    return outcome;
}

void dismiss_pending_recovery(const OstrelConfig& config)
{
    std::lock_guard writer(settings_writer_lock());
    take_recovery(config);
    park_config_backup(config, "dismissed");
}

} // namespace ostrel
