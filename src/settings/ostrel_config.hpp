#pragma once

// The configuration handle: where the application data folder is, the paths of the files derived
// from it, and the slot of a pending settings recovery. Built once at start-up and registered as a
// shared service; every part of the system takes these paths from it and never derives them again.
//
// The handle is a value that is cheap to copy. All copies share one recovery slot (one mutex and
// one optional record), so a recovery recorded through one copy is seen through every other. The
// paths are immutable and read without locking from any thread.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "settings/pending_recovery.hpp"

namespace ostrel {

// The recovery slot shared by all copies of one handle. Only the settings store (load, detect,
// restore, dismiss) reads and writes it; see settings_store.hpp.
struct RecoverySlot {
    std::mutex mutex;
    std::optional<PendingRecovery> pending;
};

class OstrelConfig {
public:
    // Builds the handle for `app_data_dir`: `ostrel.db` and `settings.yaml` appended as one path
    // component each, no normalisation, no existence check, an empty recovery slot. Touches no file.
    explicit OstrelConfig(std::filesystem::path app_data_dir);

    const std::filesystem::path& app_data_dir() const { return m_app_data_dir; }
    const std::filesystem::path& database_path() const { return m_db_path; }
    const std::filesystem::path& db_path() const { return m_db_path; }
    const std::filesystem::path& settings_path() const { return m_settings_path; }

    // `settings.yaml.backup`: an unreadable settings file set aside, not yet decided on.
    std::filesystem::path settings_backup_path() const;

    // The shared recovery slot. Lock `recovery_slot().mutex` for the moment of reading or changing
    // `pending`; prefer the operations of settings_store.hpp over touching it directly.
    RecoverySlot& recovery_slot() const { return *m_recovery; }

private:
    std::filesystem::path m_app_data_dir;
    std::filesystem::path m_db_path;
    std::filesystem::path m_settings_path;
    std::shared_ptr<RecoverySlot> m_recovery; // Shared by every copy of this handle.
};

// The handle for `app_data_dir`; cannot fail.
OstrelConfig new_app_config(std::filesystem::path app_data_dir);

} // namespace ostrel
