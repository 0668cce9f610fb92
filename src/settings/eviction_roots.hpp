#pragma once

// Which workspace roots protect their documents from the garbage collector's eviction of idle
// documents outside every root. The start-up clean-up and the page's clean-up command ask the same
// question and differ only in the words of their warnings.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

class OstrelConfig;

// The roots that protect documents from eviction, or none when they cannot be trusted (the
// warning goes to the logger `log_target`, its text beginning with `log_prefix`, e.g. "Startup GC"):
// - none while a settings recovery is pending ("<prefix>: settings recovery pending — skipping
//   external eviction");
// - none when the settings cannot be read or parsed ("<prefix>: user config unreadable —
//   skipping external eviction: <error>");
// - otherwise every configured root in the settings' order, resolved canonically. A root that
//   does not resolve (its folder is gone, or its disk is not mounted) still protects what lies
//   under its stored text, "~" expanded: an absent disk must not cost its documents their index.
std::optional<std::vector<std::string>> eviction_roots(const OstrelConfig& config, const std::string& log_target,
                                                       std::string_view log_prefix);

} // namespace ostrel
