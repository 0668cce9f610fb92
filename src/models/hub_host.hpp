#pragma once

#include <string_view>

namespace ostrel::models {

// The model hub's web host: the catalogue's licence pages (and the hub's repositories) live there.
inline constexpr std::string_view kHubHost = "huggingface.co";

} // namespace ostrel::models
