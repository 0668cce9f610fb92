#pragma once

// The back-off against write loops when the index's id is written back into a file: each such
// write is a change the folder watcher reports a moment later, and the dispatch would heal again.
// Entries are the paths (as the caller passed them) whose id was written, with the instant of the
// write; only entries younger than 30 seconds are kept, and each insertion drops the older ones
// first. The map has its own mutex, never held with the database lock or during file access.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>

namespace ostrel {

class HealCooldown {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kWindow{30};

    // `now` tells the time; tests pass a clock they move by hand.
    explicit HealCooldown(std::function<Clock::time_point()> now = Clock::now) : m_now(std::move(now)) {}

    // The process-wide instance the scanner and the dispatch use.
    static HealCooldown& shared();

    // True when `path` was written less than 30 seconds ago.
    bool is_cooling(const std::filesystem::path& path);
    // Records a write of `path` now, after dropping the entries 30 seconds old or older.
    void record(const std::filesystem::path& path);

private:
    std::function<Clock::time_point()> m_now;
    std::mutex m_mutex;
    std::map<std::filesystem::path, Clock::time_point> m_written;
};

} // namespace ostrel
