#pragma once

// The log target of the index, recipe-folder and dialog commands (those of the file-first group).

namespace ostrel {

inline constexpr const char* k_inspect_log_target = "ostrel_lib::commands::file_first";

} // namespace ostrel
