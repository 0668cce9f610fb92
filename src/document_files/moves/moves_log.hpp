#pragma once

// The log target of the file-first document commands that move, rename, trash and bring in files.

#include <memory>

#include <spdlog/logger.h>

#include "util/log.hpp"

namespace ostrel::file_moves {

inline constexpr const char* kMovesLogTarget = "ostrel_lib::commands::file_first";

inline std::shared_ptr<spdlog::logger> moves_log() { return log::get(kMovesLogTarget); }

} // namespace ostrel::file_moves
