#pragma once

// The log target of the workspace scanner and of the document identity operations.

namespace ostrel {

inline constexpr const char* k_file_scanner_log_target = "ostrel_lib::services::file_scanner";

} // namespace ostrel
