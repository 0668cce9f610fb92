#pragma once

// What a command line hands to the program besides its options: paths of files and folders to
// open, and links of the application's URL scheme `ostrel` (the desktop entry passes a clicked
// link as an argument).

#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace ostrel {

class App;

// The arguments (program path NOT included) that name existing files or folders, in command-line
// order, each made absolute against `base_dir`. Dropped: every non-empty argument whose first
// character is "-", an empty argument, and anything that names no existing entry. A relative
// argument is resolved against `base_dir`, the folder of the launch that gave it: the program's
// own for the first launch, the second process's for a second launch, so that `ostrel notes.md`
// typed in any folder names that folder's file.
std::vector<std::filesystem::path> collect_launch_paths(std::span<const std::string> arguments,
                                                        const std::filesystem::path& base_dir);

// The arguments that are links of the scheme `ostrel` ("ostrel:" at the start, letter case of the
// scheme ignored), as given, in order.
std::vector<std::string> collect_launch_deeplinks(std::span<const std::string> arguments);

// Start-up's share of the first launch: every path of the command line is recorded with the write
// guard (when registered) as opened by the user and queued as a pending open, then logged as
// "Primary launch CLI arg paths queued for open: [...]"; no paths, no log line.
void queue_primary_launch_paths(App& app);

// Start-up's share of the launch's deep links: each is queued as a pending deep link (capped and
// de-duplicated by the queue).
void queue_launch_deeplinks(App& app);

} // namespace ostrel
