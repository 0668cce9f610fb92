#pragma once

// Showing a file in the desktop's file manager.
//
// The launcher, in this order:
//   1. when the caller names a program (the test hooks' reveal program: only the test flavour of
//      the program reads OSTREL_REVEAL_PROGRAM), that program is started with exactly one
//      argument, the path;
//   2. else, when a session bus is announced, the file manager is asked over it
//      (org.freedesktop.FileManager1.ShowItems with the file's URI), which selects the file;
//   3. else "xdg-open" is started with the folder that holds the file.
// Every program is started from an argument vector, never through a shell, so nothing in a path
// can become a command; the path has already been checked to be an absolute local path. A started
// program is watched for a few seconds: one that fails in that time is the error ("No file manager
// could show the file (" + the first line of its error output + ")").

#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace ostrel::file_moves {

// Nothing when `path` may be shown, else the message of the first rule it breaks: "Nothing to
// reveal" (empty), "Network paths can't be revealed" (begins with "//" or two backslashes),
// "Only a file path can be revealed" (begins with "-", or with a URL scheme and ":"), "Only an
// absolute path can be revealed", "The file no longer exists".
Result<void> check_revealable_path(std::string_view path);

// check_revealable_path, then the launcher above (`program` its first step). Fails with its
// message, or with the system's text when the program cannot be started.
Result<void> reveal_in_file_manager(std::string_view path, const std::optional<std::string>& program = std::nullopt);

} // namespace ostrel::file_moves
