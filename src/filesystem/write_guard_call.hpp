#pragma once

// The write guard's checks for one call (a command, or one file of a longer piece of work): the
// protected folders are resolved, and the workspace roots read, by the call's first check that
// needs them, and its later checks reuse them. Every checked path is still resolved by its own
// check, links followed.
//
// Made for one call and dropped with it: a protected folder replaced by a link, or roots changed
// in the settings, are seen by the next call. Never keep one beyond the call. One thread at a time.

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "filesystem/protected_paths.hpp"
#include "util/result.hpp"

namespace ostrel {

class WriteGuard;

class WriteGuardCall {
public:
    explicit WriteGuardCall(const WriteGuard& guard) : m_guard(guard) {}
    WriteGuardCall(const WriteGuardCall&) = delete;
    WriteGuardCall& operator=(const WriteGuardCall&) = delete;

    // For a call that reads the user settings itself: when the guard takes its roots from
    // `settings_file`, the call's checks take them from `read` (called at most once, when a check
    // first needs them; it gives what the guard's own source would: the resolved root paths)
    // instead of reading the file again. Otherwise nothing changes.
    void take_roots_from(const std::filesystem::path& settings_file, std::function<std::vector<std::string>()> read);

    // As WriteGuard::check_write_allowed and WriteGuard::check_read_allowed.
    Result<void> check_write_allowed(const std::filesystem::path& path);
    Result<void> check_read_allowed(const std::filesystem::path& path);

    const WriteGuard& guard() const { return m_guard; }

private:
    const ResolvedPlaces& places();
    std::span<const std::string> roots();

    const WriteGuard& m_guard;
    std::optional<ResolvedPlaces> m_places;
    std::optional<std::vector<std::string>> m_roots;
    std::function<std::vector<std::string>()> m_read_roots;
};

} // namespace ostrel
