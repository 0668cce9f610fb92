#pragma once

#include "app/dispatcher.hpp"

#include <string_view>

namespace ostrel {

// Sent by a drain, once: the damaged trust file start-up set aside ({"backup_path", "error"}).
inline constexpr std::string_view kTrustFileSetAsideEvent = "deeplink:security-set-aside";
// Sent by a drain when launch links were left out of the full queue since the last drain
// ({"count", "limit"}).
inline constexpr std::string_view kLinksLeftOutEvent = "deeplink:links-left-out";

// The deep-link commands: drain_pending_deeplink_imports and confirm_deeplink_import.
void bind_deeplink_commands(CommandHandlers& handlers);

} // namespace ostrel
