#pragma once

// The files a conversion child may open, held by the kernel (Landlock). It may read:
// - the one file it converts;
// - the system's libraries and their data, fonts and locale data (/usr, /lib*, the loader's cache,
//   the font set-up in /etc/fonts and FONTCONFIG_FILE/FONTCONFIG_PATH, the font caches, the user's
//   own fonts, the time zone);
// - the program's own folder (its modules are loaded from there as they are first used);
// - its own entries in /proc, and the few system figures the allocators read (/proc/sys/vm,
//   /sys/devices/system/cpu and node, /proc/filesystems).
// It may write, create, remove or rename nothing anywhere: its answer goes out on its standard
// output, and the pictures it finds are staged by its parent. Where the kernel knows them, it may
// also connect to or listen on no TCP port, signal no process outside itself, and reach no
// abstract socket.

#include <filesystem>

#include "util/result.hpp"

namespace ostrel::convert {

enum class FileAccessOutcome { Restricted, NotInKernel };

// Restricts this process (and what it starts later) as above, for converting `source`. NotInKernel
// when the kernel has no Landlock (or it is turned off, or its calls are refused); fails with the
// system's text when a kernel that has it refuses the rules, which then hold nothing. A source that cannot be opened is granted nothing: the converter
// then fails to open it as it would anyway.
Result<FileAccessOutcome> restrict_file_access(const std::filesystem::path& source);

} // namespace ostrel::convert
