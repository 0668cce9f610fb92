#pragma once

// A conversion child's file access on a kernel without Landlock: it reads only the files it opened
// before its system call filter. Those are its source, the few system figures the C library and
// the allocators read (the time zone, the processors, the memory map), and for a PDF what poppler
// and the converter read: poppler's data (its encodings and character maps), the spelling
// dictionaries, and the font files fontconfig finds for the fonts a PDF may use without holding
// them (the standard fourteen and the generic families).
//
// The filter (child_system_calls.hpp) has every call that opens a file or asks about one by its
// path (open, openat, stat, lstat, newfstatat, access, faccessat, faccessat2) trap to a handler in
// the child, which answers from those descriptors alone, as the kernel would have answered the
// opening of the same path: a new descriptor of the granted file, read-only, at its start (a
// descriptor of the one opened before, so that two readers of one file at once would share its
// position; the converters read each file whole, one after the other). Any other path, any
// writing and any relative path are refused with EACCES, as Landlock refuses them; the calls the
// handler does not answer (openat2, creat, statx, readlink, statfs) the filter refuses itself.
// Nothing is opened after the filter: a hijacked child can read what the handler can, no more.
//
// The handler runs in a signal handler: it reads a table built before the filter and changed
// never after, and makes only the calls the filter lets through (fcntl, lseek, fstat).

#include <filesystem>

#include "util/result.hpp"

namespace ostrel::convert {

// Opens the files granted for converting `source` (a PDF: `pdf`), which must be absolute, and
// installs the handler; a file that cannot be opened is not granted (a source that cannot be is
// the converter's own failure). Fails with the system's text when the handler cannot be installed.
// Called once, before the filter.
Result<void> grant_files(const std::filesystem::path& source, bool pdf);

} // namespace ostrel::convert
