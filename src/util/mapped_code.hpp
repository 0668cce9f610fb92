#pragma once

// The pages of code and read-only data that the program and its libraries have mapped, let go at
// rest.
//
// A fault on a page of code maps its neighbours too (the kernel maps up to 64 KiB around it from
// the file cache), so a start and one burst of calls leave most of the program's code mapped
// (10 MB of its 15 MB after a first index), and they stay counted in its memory while it idles
// with a page open. The pages are the file's own, kept in the system's file cache: letting go of
// them frees nothing of the file, and the next call that needs one maps it again from that cache,
// without reading the disk.

namespace ostrel {

// Unmaps (MADV_DONTNEED) the mapped pages of every segment of the loaded objects (the program and
// its libraries) that is neither writable nor relocated at load (RELRO), and of those only the
// pages that still hold the file's bytes (the system's page map tells a private copy written to
// apart): a later fault maps them again as they were. Nothing else is touched; without the page
// map, or where the kernel refuses, nothing is.
void release_mapped_code();

} // namespace ostrel
