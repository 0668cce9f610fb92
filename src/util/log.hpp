#pragma once

// Diagnostics: one spdlog logger per target ("ostrel_lib", "ostrel_lib::database", ...), all writing
// to the same sinks: standard error from the start, and a rotating file in the application data
// folder once it is known. Messages start with the area tag of the code that writes them.

#include <filesystem>
#include <memory>
#include <string>

#include <spdlog/logger.h>
#include <spdlog/sinks/sink.h>

namespace ostrel::log {

// The logger of `target`, created on first use with the shared sinks.
std::shared_ptr<spdlog::logger> get(const std::string& target);

// Adds the rotating log file `ostrel.log` in `folder` (5 files of 5 MiB). Failures are reported on
// standard error and otherwise ignored: logging never stops the program.
void add_file_sink(const std::filesystem::path& folder);

// Adds `sink` to every logger, present and future (tests read log lines through it).
void add_sink(std::shared_ptr<spdlog::sinks::sink> sink);
void remove_sink(const std::shared_ptr<spdlog::sinks::sink>& sink);

// Sets the level of every logger; OSTREL_LOG (trace, debug, info, warn, error) overrides the default info.
void init_from_environment();

} // namespace ostrel::log
