#pragma once

// Hands freed memory back to the system after large answers and bursts of calls. The allocator
// keeps what a burst freed in its heaps for the next one; a program that idles with a page open
// would hold it for good. The transports tell how much work went through (`note_work`) and call
// `release_memory_if_due` when a piece of work has ended, off the window's thread: once enough
// has gone through since the last release, the allocator's free pages are returned.

#include <cstddef>

namespace ostrel {

// A call of `bytes` (its request and answer) was handled.
void note_work(std::size_t bytes);

// Returns the allocator's free pages to the system when at least the threshold of work was noted
// since the last release. Takes a few milliseconds when it does; call it where that waits no one.
void release_memory_if_due();

// What counts as enough: about a thousand small calls, or one answer of a few megabytes.
inline constexpr std::size_t kReleaseAfterBytes = 4 * 1024 * 1024;
// What one call counts for besides its bodies (its headers, buffers and bookkeeping).
inline constexpr std::size_t kBytesPerCall = 4 * 1024;

} // namespace ostrel
