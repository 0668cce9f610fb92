#include "database/database_session.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "database/log_targets.hpp"
#include "util/log.hpp"

namespace ostrel {

namespace {

namespace fs = std::filesystem;

std::string mark_prefix(const fs::path& database) { return database.filename().string() + ".session-"; }

std::atomic<unsigned> g_sessions{0};

// True when the mark at `path` is locked by no process: its owner is gone.
bool owner_gone(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false; // gone meanwhile: its owner removed it
    const bool gone = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return gone;
}

} // namespace

DatabaseSession::DatabaseSession(const fs::path& database)
    : m_folder(database.parent_path().empty() ? fs::path(".") : database.parent_path()), m_prefix(mark_prefix(database))
{
    const fs::path& folder = m_folder;
    const std::string& prefix = m_prefix;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (!entry.path().filename().string().starts_with(prefix))
            continue;
        if (owner_gone(entry.path()))
            m_ended.push_back(entry.path());
        else
            m_others_open = true;
    }

    // A name no mark has (one left by an earlier process of the same id stays where it is), made
    // under a name of its own and locked before it takes the mark's name, so that no other opener
    // ever sees this mark unlocked.
    std::string own;
    do {
        own = prefix + std::to_string(::getpid()) + "-" + std::to_string(g_sessions++);
    } while (fs::exists(folder / own, error));
    m_mark = folder / own;
    const fs::path making = folder / (own + ".new");
    m_fd = ::open(making.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_fd < 0 || ::flock(m_fd, LOCK_EX) != 0 || ::rename(making.c_str(), m_mark.c_str()) != 0) {
        log::get(k_database_log_target)
            ->warn("The database's session mark {} could not be made: {}", m_mark.string(), std::strerror(errno));
        if (m_fd >= 0)
            ::close(m_fd);
        ::unlink(making.c_str());
        m_fd = -1;
        m_unmarked = true;
    }
}

DatabaseSession::~DatabaseSession()
{
    if (m_fd < 0)
        return;
    ::unlink(m_mark.c_str());
    ::close(m_fd);
}

bool DatabaseSession::others_open_now() const
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(m_folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(m_prefix) && entry.path() != m_mark && !owner_gone(entry.path()))
            return true;
    }
    return false;
}

void DatabaseSession::clear_ended()
{
    for (const fs::path& mark : m_ended)
        ::unlink(mark.c_str());
    m_ended.clear();
}

} // namespace ostrel
