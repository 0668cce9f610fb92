/*
 * Builds the default settings from nothing but the member initialisers of `UserConfig`.
 */
#include "settings/user_config.hpp"

namespace ostrel {

UserConfig default_user_config() { return UserConfig{}; }

} // namespace ostrel
