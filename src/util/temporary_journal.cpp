#include "util/temporary_journal.hpp"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <unistd.h>
#include <vector>

#include "util/fd_write.hpp"
#include "util/log.hpp"
#include "util/str_cat.hpp"
#include "util/temporary_files.hpp"
#include "util/unique_fd.hpp"

namespace ostrel {

namespace {

namespace fs = std::filesystem;

std::atomic<std::uint64_t> g_entry_sequence{0};

std::mutex& journal_mutex()
{
    static std::mutex mutex;
    return mutex;
}

fs::path& journal_folder_slot()
{
    static fs::path folder;
    return folder;
}

fs::path current_journal_folder()
{
    std::lock_guard lock(journal_mutex());
    return journal_folder_slot();
}

// The process id of an entry's name "<pid>.<number>", or nothing for any other name.
std::optional<pid_t> entry_writer(std::string_view name)
{
    const std::size_t dot = name.find('.');
    if (dot == 0 || dot == std::string_view::npos || dot + 1 == name.size())
        return std::nullopt;
    for (char c : name.substr(dot + 1))
        if (c < '0' || c > '9')
            return std::nullopt;
    long pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + dot, pid);
    if (error != std::errc() || end != name.data() + dot || pid <= 0 || pid > static_cast<long>(0x3fffffff))
        return std::nullopt;
    return static_cast<pid_t>(pid);
}

bool writer_alive(pid_t pid)
{
    // EPERM: the process exists but belongs to someone else.
    return pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH;
}

// The entry's content: the path it names, or nothing when it cannot be read.
std::optional<fs::path> read_entry(const fs::path& entry)
{
    UniqueFd fd(::open(entry.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0)
        return std::nullopt;
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.size() > 16384)
            return std::nullopt;
    }
    if (text.empty())
        return std::nullopt;
    return fs::path(text);
}

} // namespace

void set_temporary_journal_folder(const fs::path& folder)
{
    if (!folder.empty()) {
        std::error_code error;
        fs::create_directories(folder, error);
        if (error)
            log::get("ostrel_lib")->warn("The journal of temporary files at {} cannot be made: {}", folder.string(),
                                         error.message());
    }
    std::lock_guard lock(journal_mutex());
    journal_folder_slot() = folder;
}

fs::path record_temporary_entry(const fs::path& journal_folder, long pid, const fs::path& temporary)
{
    const fs::path entry =
        journal_folder / str_cat(pid, ".", g_entry_sequence.fetch_add(1, std::memory_order_relaxed));
    UniqueFd fd(::open(entry.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0)
        return {};
    std::error_code error;
    const fs::path absolute = fs::absolute(temporary, error);
    if (error || !write_all(fd.get(), (error ? temporary : absolute).native())) {
        ::unlink(entry.c_str());
        return {};
    }
    return entry;
}

JournaledTemporary::JournaledTemporary(const fs::path& target) : m_path(temporary_path_beside(target))
{
    // Without an entry the write goes on all the same: the file matters more than its clean-up.
    if (const fs::path folder = current_journal_folder(); !folder.empty())
        m_entry = record_temporary_entry(folder, static_cast<long>(::getpid()), m_path);
}

JournaledTemporary::~JournaledTemporary()
{
    if (!m_entry.empty())
        ::unlink(m_entry.c_str());
}

std::size_t remove_journaled_temporaries(const fs::path& journal_folder)
{
    std::vector<fs::path> entries;
    if (DIR* handle = ::opendir(journal_folder.c_str())) {
        while (const dirent* item = ::readdir(handle)) {
            const std::string_view name = item->d_name;
            if (const auto writer = entry_writer(name); writer && !writer_alive(*writer))
                entries.push_back(journal_folder / std::string(name));
        }
        ::closedir(handle);
    }
    std::size_t removed = 0;
    for (const fs::path& entry : entries) {
        if (const auto named = read_entry(entry); named && remove_if_stale_temporary(*named))
            ++removed;
        ::unlink(entry.c_str());
    }
    return removed;
}

} // namespace ostrel
