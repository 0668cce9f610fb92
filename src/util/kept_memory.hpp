#pragma once

// Memory that a feature keeps for its own next use, apart from the allocator's heaps (a pool of
// parse slabs, say). Such a pool makes a burst of work fast, but a program idling with a page open
// would hold it for good; so the release that hands the allocator's free pages back after large
// answers (shell/memory_release) asks every keeper to give back what it keeps, too.

namespace ostrel {

// Gives back what one keeper keeps; called on any thread, never while the keeper's work runs on it.
using KeptMemoryRelease = void (*)();

// Adds a keeper; the same function added twice is called once.
void register_kept_memory(KeptMemoryRelease release);

// Calls every keeper's release.
void release_kept_memory();

} // namespace ostrel
