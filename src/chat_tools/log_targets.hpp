/*
 * Keeps three log target names as inline constants, so several source files can include them
 * without duplicate definitions.
 */
#pragma once

#include <string_view>

namespace ostrel::chat_tools {

inline constexpr std::string_view kTextMatchLogTarget = "ostrel_lib::services::chat::text_match";
inline constexpr std::string_view kToolsAsyncLogTarget = "ostrel_lib::services::chat::tools_async";
inline constexpr std::string_view kValidationLogTarget = "ostrel_lib::tools::validation";

} // namespace ostrel::chat_tools
