#include "shell/memory_release.hpp"

#include <malloc.h>

#include <atomic>
#include <mutex>

#include "util/kept_memory.hpp"

namespace ostrel {

namespace {

std::atomic<std::size_t> g_noted{0};
std::mutex g_releasing;

} // namespace

void note_work(std::size_t bytes) { g_noted.fetch_add(bytes + kBytesPerCall, std::memory_order_relaxed); }

void release_memory_if_due()
{
    if (g_noted.load(std::memory_order_relaxed) < kReleaseAfterBytes)
        return;
    // One release at a time; a thread that finds one running leaves it to that one.
    std::unique_lock lock(g_releasing, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    g_noted.store(0, std::memory_order_relaxed);
    release_kept_memory();
    malloc_trim(0);
}

} // namespace ostrel
