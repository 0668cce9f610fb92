#include "settings/settings_startup.hpp"

#include "settings/settings_store.hpp"
#include "settings/window_theme.hpp"

namespace ostrel {

std::shared_ptr<OstrelConfig> prepare_settings(App& app, const std::filesystem::path& app_data_dir)
{
    auto config = std::make_shared<OstrelConfig>(new_app_config(app_data_dir));
    detect_config_backup(*config);
    auto settings = read_user_config(*config);
    apply_window_theme(app, settings ? window_theme_for(settings->editor) : WindowTheme::FollowSystem);
    return config;
}

} // namespace ostrel
