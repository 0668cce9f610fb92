#pragma once

// The program's own limit of open files, raised at start to the most the system lets it have. A
// desktop session starts programs with a soft limit of 1,024 (a limit kept low for programs that
// still use select()), far under its hard limit: the bridge's connections, the database, the
// folder watcher and the conversion children's pipes together could reach it, and every open()
// then fails with "Too many open files". The program waits on descriptors with poll and epoll only.

namespace ostrel {

// Sets the soft limit of open files to the hard limit; leaves it as it was when that fails.
void raise_open_file_limit();

} // namespace ostrel
