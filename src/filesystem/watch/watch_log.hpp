#pragma once

// The log targets of the folder watcher and of the change dispatch.

namespace ostrel {

inline constexpr const char* k_watcher_log_target = "ostrel_lib::filesystem::watcher";
inline constexpr const char* k_fs_dispatch_log_target = "ostrel_lib::services::fs_dispatch";

} // namespace ostrel
