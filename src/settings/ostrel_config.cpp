#include "settings/ostrel_config.hpp"

#include <utility>

namespace ostrel {

OstrelConfig::OstrelConfig(std::filesystem::path app_data_dir)
    : m_app_data_dir(std::move(app_data_dir))
    , m_db_path(m_app_data_dir / "ostrel.db")
    , m_settings_path(m_app_data_dir / "settings.yaml")
    , m_recovery(std::make_shared<RecoverySlot>())
{
}

std::filesystem::path OstrelConfig::settings_backup_path() const
{
    auto path = m_settings_path;
    path += ".backup";
    return path;
}

OstrelConfig new_app_config(std::filesystem::path app_data_dir) { return OstrelConfig(std::move(app_data_dir)); }

} // namespace ostrel
