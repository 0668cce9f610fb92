/*
 * Keeps one process-wide list of release functions behind a mutex and calls them in the order they
 * were registered.
 */
#include "util/kept_memory.hpp"

#include <algorithm>
#include <mutex>
#include <vector>

namespace ostrel {

namespace {

struct Keepers {
    std::mutex mutex;
    std::vector<KeptMemoryRelease> releases;
};

Keepers& keepers()
{
    // Never destroyed: a release may run on a thread that outlives static destruction.
    static auto* all = new Keepers;
    return *all;
}

} // namespace

void register_kept_memory(KeptMemoryRelease release)
{
    Keepers& all = keepers();
    const std::lock_guard lock(all.mutex);
    if (std::find(all.releases.begin(), all.releases.end(), release) == all.releases.end())
        all.releases.push_back(release);
}

void release_kept_memory()
{
    // Copied under the lock and called after it is dropped, so a release may itself register a
    // keeper without deadlocking on the mutex, and a slow one blocks no registration.
    std::vector<KeptMemoryRelease> releases;
    {
        Keepers& all = keepers();
        const std::lock_guard lock(all.mutex);
        releases = all.releases;
    }
    for (KeptMemoryRelease release : releases)
        release();
}

} // namespace ostrel
