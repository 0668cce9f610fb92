#pragma once

// A change of settings.yaml that may find nothing to do (a rename that no placement or shortcut
// names): as update_user_config, under the same writer lock, but `change` gives whether it
// changed the settings and the file is saved only when it did.

#include <functional>

#include "settings/ostrel_config.hpp"
#include "settings/user_config.hpp"
#include "util/result.hpp"

namespace ostrel {

Result<UserConfig> update_user_config_if_changed(const OstrelConfig& config,
                                                const std::function<Result<bool>(UserConfig&)>& change);

} // namespace ostrel
