/*
 * Names temporary files and sweeps up those whose writer is gone. The name itself carries the
 * state: temporary_path_beside puts the process id into it, and parse_temporary_name takes it out
 * again for remove_if_stale_temporary. The folder sweep gathers matching names first and then
 * passes each through that same check.
 */
#include "util/temporary_files.hpp"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "util/log.hpp"
#include "util/str_cat.hpp"
#include "util/utf8.hpp"

namespace ostrel {

namespace {

namespace fs = std::filesystem;

// Relaxed increments suffice: fetch_add alone makes the numbers distinct across threads, and no
// other data is published through the counter.
std::atomic<std::uint64_t> g_sequence{0};

constexpr std::string_view kSuffix = ".tmp";

// Cuts the last ".<digits>" off `text`; the digits, or nothing when `text` does not end so.
std::optional<std::string_view> take_number(std::string_view& text)
{
    const std::size_t dot = text.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == text.size())
        return std::nullopt;
    const std::string_view digits = text.substr(dot + 1);
    for (char c : digits)
        if (c < '0' || c > '9')
            return std::nullopt;
    text = text.substr(0, dot);
    return digits;
}

bool process_alive(pid_t pid)
{
    // EPERM: the process exists but belongs to someone else; it may still be a writer.
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

} // namespace

fs::path temporary_path_beside(const fs::path& target)
{
    std::string name = utf8::to_valid_lossy(target.filename().native());
    // The cut follows the conversion because a replacement character can take more bytes than the
    // invalid byte it stands for.
    if (name.size() > kMaxTemporaryNamePart)
        name.resize(utf8::floor_char_boundary(name, kMaxTemporaryNamePart));
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    return folder / str_cat(".", name, ".", static_cast<long>(::getpid()), ".",
                            g_sequence.fetch_add(1, std::memory_order_relaxed), kSuffix);
}

std::optional<TemporaryName> parse_temporary_name(std::string_view name)
{
    if (!name.starts_with('.') || !name.ends_with(kSuffix))
        return std::nullopt;
    std::string_view rest = name.substr(1, name.size() - 1 - kSuffix.size());
    // Numbers come off from the right, sequence before process id, so dots in the target's name do
    // no harm: "notes.md.4312.7" loses 7, then 4312, and leaves "notes.md".
    if (!take_number(rest))
        return std::nullopt;
    const auto pid_digits = take_number(rest);
    if (!pid_digits || rest.empty())
        return std::nullopt;
    long pid = 0;
    const auto [end, error] = std::from_chars(pid_digits->data(), pid_digits->data() + pid_digits->size(), pid);
    // A process id of 0 or below must not reach kill, which would take it as a process group
    // rather than one process.
    if (error != std::errc() || end != pid_digits->data() + pid_digits->size() || pid <= 0 ||
        pid > static_cast<long>(0x3fffffff))
        return std::nullopt;
    return TemporaryName{std::string(rest), static_cast<pid_t>(pid)};
}

bool remove_if_stale_temporary(const fs::path& path)
{
    const auto parsed = parse_temporary_name(path.filename().native());
    if (!parsed || parsed->pid == ::getpid())
        return false;
    struct stat info {};
    // lstat looks at the link itself, so a symbolic link fails the regular-file test whatever it
    // points to.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    if (process_alive(parsed->pid))
        return false;
    if (::unlink(path.c_str()) != 0)
        return false;
    log::get("ostrel_lib::filesystem::operations")->info("removed the stale temporary file {}", path.string());
    return true;
}

std::size_t remove_stale_temporaries_in(const fs::path& folder)
{
    DIR* handle = ::opendir(folder.c_str());
    if (!handle)
        return 0;
    std::vector<fs::path> candidates;
    while (const dirent* entry = ::readdir(handle)) {
        const std::string_view name = entry->d_name;
        // Removal waits until the folder is closed, since readdir need not give consistent results
        // for entries that change while it is reading.
        if (parse_temporary_name(name))
            candidates.push_back(folder / std::string(name));
    }
    ::closedir(handle);
    std::size_t removed = 0;
    for (const fs::path& candidate : candidates)
        if (remove_if_stale_temporary(candidate))
            ++removed;
    return removed;
}

} // namespace ostrel
