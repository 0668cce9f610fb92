#include "util/temporary_journal.hpp"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <dirent.h>
#include <memory>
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

// An entry file of this process, kept open while it waits for its next writer.
class JournalEntry {
public:
    JournalEntry(int open_fd, fs::path entry_path) : fd(open_fd), path(std::move(entry_path)) {}
    UniqueFd fd;
    fs::path path;
};

namespace {

// The entries of this process are kept open and used again: an entry whose temporary file is
// settled is emptied (an empty entry names nothing) and waits for the next writer, so that a write
// costs a write and a truncation of an open file rather than a file made and removed, each of which
// took more time than the rest of a small write. A process has as many entries as it ever had
// writers at once; they are removed when the process ends normally, and by the next start's sweep
// when it does not (their process is gone), as they always were.
class EntryPool {
public:
    using Entry = JournalEntry;

    ~EntryPool()
    {
        std::lock_guard lock(m_mutex);
        drop_free_entries();
    }

    // An empty entry of `folder`, or nothing when none can be made.
    std::unique_ptr<Entry> take(const fs::path& folder)
    {
        {
            std::lock_guard lock(m_mutex);
            if (folder != m_folder) {
                drop_free_entries();
                m_folder = folder;
            }
            if (!m_free.empty()) {
                std::unique_ptr<Entry> entry = std::move(m_free.back());
                m_free.pop_back();
                return entry;
            }
        }
        const fs::path path =
            folder / str_cat(::getpid(), ".", g_entry_sequence.fetch_add(1, std::memory_order_relaxed));
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return nullptr;
        return std::make_unique<Entry>(fd, path);
    }

    // Gives back an entry whose temporary file is settled: emptied, it waits for the next writer.
    // An entry that cannot be emptied, or belongs to a folder no longer in use, is removed.
    void give_back(std::unique_ptr<Entry> entry)
    {
        std::lock_guard lock(m_mutex);
        if (entry->path.parent_path() != m_folder || ::ftruncate(entry->fd.get(), 0) != 0) {
            ::unlink(entry->path.c_str());
            return;
        }
        m_free.push_back(std::move(entry));
    }

private:
    void drop_free_entries()
    {
        for (const auto& entry : m_free)
            ::unlink(entry->path.c_str());
        m_free.clear();
    }

    std::mutex m_mutex;
    fs::path m_folder;
    std::vector<std::unique_ptr<Entry>> m_free;
};

EntryPool& entry_pool()
{
    static EntryPool pool;
    return pool;
}

} // namespace

JournaledTemporary::JournaledTemporary(const fs::path& target) : m_path(temporary_path_beside(target))
{
    // Without an entry the write goes on all the same: the file matters more than its clean-up.
    const fs::path folder = current_journal_folder();
    if (folder.empty())
        return;
    std::unique_ptr<JournalEntry> entry = entry_pool().take(folder);
    if (!entry)
        return;
    std::error_code error;
    const fs::path absolute = fs::absolute(m_path, error);
    const std::string& named = (error ? m_path : absolute).native();
    if (::pwrite(entry->fd.get(), named.data(), named.size(), 0) != static_cast<ssize_t>(named.size())) {
        entry_pool().give_back(std::move(entry));
        return;
    }
    m_entry = std::move(entry);
}

JournaledTemporary::~JournaledTemporary()
{
    if (m_entry)
        entry_pool().give_back(std::move(m_entry));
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
