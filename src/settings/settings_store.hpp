#pragma once

// Every reader and writer of settings.yaml goes through these operations.
//
// Two readers: `read_user_config` is strict and never changes a file (start-up, background work);
// `load_user_config` repairs on the way (commands): a missing file is created with the defaults,
// and a file that does not parse is never overwritten in place: it is moved to
// `settings.yaml.backup`, the defaults are saved and used, and a pending recovery is recorded in
// the handle's slot so that the page can offer to restore what can be salvaged, or to dismiss.
//
// Recovery states (in memory, with the backup file as their trace on disk):
//   none     --load meets an unparsable file-->      recorded (file moved to the backup, defaults saved)
//   none     --start-up finds a backup file-->       recorded (generic error text)
//   recorded --load meets another unparsable file--> recorded (new backup and record replace the old)
//   recorded --restore succeeds-->                   none (settings saved, backup parked ".restored")
//   recorded --restore fails-->                      recorded (nothing changes)
//   recorded --dismiss-->                            none (backup parked ".dismissed")
//   recorded --the process ends-->                   the backup stays, so the next start records it again
//
// Locking. One process-wide writer lock serialises every change of the file: saves, the repair of
// a missing or damaged file, the editor-defaults upgrade, restore and dismiss, and the whole
// load-change-save sequence of `update_user_config`, so two concurrent updates never lose each
// other and two commands that meet a damaged file repair it once. Readers that find a good, current
// file take no lock. The lock is recursive, so a change function may itself read or save the
// settings. The recovery slot's own mutex is only taken for the moment of reading or changing the
// record, always after the writer lock when both are held.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "settings/ostrel_config.hpp"
#include "settings/user_config.hpp"
#include "util/result.hpp"

namespace ostrel {

// The settings as the file holds them, read strictly: the defaults when there is no file (none
// is created); the read error or the YAML reader's error otherwise. Never writes, never logs.
Result<UserConfig> read_user_config(const OstrelConfig& config);

// The settings for a command, repaired on the way (see above), with the editor block upgraded
// and saved when it is below the current version. An unreadable file (not UTF-8, no permission)
// gives the defaults and is left untouched. Fails only when a repair cannot be carried out (the
// damaged file cannot be moved aside, the defaults cannot be saved).
Result<UserConfig> load_user_config(const OstrelConfig& config);

// Replaces the file with `settings` atomically and durably (.settings.yaml.<pid>.<n>.tmp, flushed,
// renamed, folder flushed). On failure the old file is untouched and no temporary file remains.
Result<void> save_user_config(const OstrelConfig& config, const UserConfig& settings);

// Loads the settings as `load_user_config` does, lets `change` modify them and saves the result,
// all under the writer lock. A failure of `change` saves nothing and is the result: the upgrade of
// an old editor block is then not saved either, it rides on the save of a change that succeeds. A
// missing or damaged file is still repaired first, as by any load. Refuses with
// "Config read error: <cause>" when the file exists but cannot be read, so that a change never
// replaces settings it could not see. Gives the settings as saved.
Result<UserConfig> update_user_config(const OstrelConfig& config, const std::function<Result<void>(UserConfig&)>& change);

// A copy of the recorded recovery, or none.
std::optional<PendingRecovery> pending_config_recovery(const OstrelConfig& config);

// Once at start-up: re-arms the recovery of a backup left undecided by an earlier run. Does
// nothing when a recovery is recorded already or the backup file cannot be read.
void detect_config_backup(const OstrelConfig& config);

struct RestoreOutcome {
    UserConfig settings;                    // as saved
    std::vector<std::string> dropped_keys;  // of the salvage, in its order
    std::vector<std::string> dropped_roots; // roots refused, as the backup writes them
};

// Restores what can be salvaged from the backup: every root is checked as a new root would be
// (missing folders, repeats and nested folders are dropped), the settings are saved, the record
// is cleared and the backup parked as `settings.yaml.backup.restored`. Fails with
// "No settings recovery is pending, nothing to restore", "Cannot read backup <path>: <cause>", or
// the save's error; on failure the record and the backup stay.
Result<RestoreOutcome> restore_settings_backup(const OstrelConfig& config);

// Clears the record and parks the backup (if any) as `settings.yaml.backup.dismissed`. Never fails.
void dismiss_pending_recovery(const OstrelConfig& config);

} // namespace ostrel
