#include "filesystem/folder_flush.hpp"

#include <condition_variable>
#include <cstdint>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <unistd.h>
#include <unordered_map>

#include "util/log.hpp"
#include "util/os_error.hpp"
#include "util/unique_fd.hpp"

namespace ostrel {

namespace {

// What the writers of one folder asked for and got. `asked` counts the requests; `flushed` is
// the count a finished flush covered (every request made before that flush began).
struct FolderFlushes {
    std::uint64_t asked = 0;
    std::uint64_t flushed = 0;
    bool flushing = false;
    std::size_t waiting = 0; // writers inside flush_folder for this folder
};

struct FlushBoard {
    std::mutex mutex;
    std::condition_variable flush_ended;
    std::unordered_map<std::string, FolderFlushes> folders;
};

FlushBoard& board()
{
    static FlushBoard flushes;
    return flushes;
}

void fsync_folder(const std::filesystem::path& folder)
{
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0 && ::fsync(fd.get()) == 0)
        return;
    const int error = errno;
    log::get("ostrel_lib::filesystem::operations")
        ->warn("could not flush folder {}: {}", folder.string(), os_error_text(error));
}

} // namespace

void flush_folder(const std::filesystem::path& folder)
{
    FlushBoard& flushes = board();
    std::unique_lock lock(flushes.mutex);
    const std::string key = folder.native();
    // A node of the map stays where it is while others are added; it goes with its last writer.
    FolderFlushes& state = flushes.folders[key];
    ++state.waiting;
    const std::uint64_t ticket = ++state.asked;
    while (state.flushed < ticket) {
        if (state.flushing) {
            flushes.flush_ended.wait(lock);
            continue;
        }
        // Every request counted so far came after its rename: this flush makes them all durable.
        state.flushing = true;
        const std::uint64_t covered = state.asked;
        lock.unlock();
        fsync_folder(folder);
        lock.lock();
        state.flushing = false;
        state.flushed = covered;
        flushes.flush_ended.notify_all();
    }
    if (--state.waiting == 0)
        flushes.folders.erase(key);
}

} // namespace ostrel
