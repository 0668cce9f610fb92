#include "settings/eviction_roots.hpp"

#include "settings/ostrel_config.hpp"
#include "settings/settings_store.hpp"
#include "settings/workspace_roots.hpp"
#include "util/log.hpp"
#include "util/workspace_path.hpp"

namespace ostrel {

std::optional<std::vector<std::string>> eviction_roots(const OstrelConfig& config, const std::string& log_target,
                                                       std::string_view log_prefix)
{
    auto logger = log::get(log_target);
    if (pending_config_recovery(config)) {
        logger->warn("{}: settings recovery pending — skipping external eviction", log_prefix);
        return std::nullopt;
    }
    auto settings = read_user_config(config);
    if (!settings) {
        logger->warn("{}: user config unreadable — skipping external eviction: {}", log_prefix, settings.error().message());
        return std::nullopt;
    }
    std::vector<std::string> roots;
    for (const auto& root : settings->workspaces.roots) {
        if (auto resolved = resolve_root_path(root.path))
            roots.push_back(std::move(*resolved));
        else
            roots.push_back(normalize_path_string(path_text(expand_home_prefix(root.path))));
    }
    return roots;
}

} // namespace ostrel
