/*
 * Turns the close of one client connection into a stop request. watch() looks the socket up by its
 * two ends through /proc/self/fd, then starts a thread that sleeps in poll() on that socket and on
 * the eventfd m_wake. A close by the client stops the tokens of m_gone; the destructor instead
 * writes to m_wake, which ends the thread without a stop.
 */
#include "shell/http/caller_watch.hpp"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

namespace ostrel {

namespace {

// The port and address text of a socket's end, as getsockname or getpeername give it.
bool end_of(const sockaddr_storage& address, int& port, std::string& ip)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(address);
        port = ntohs(in.sin_port);
        ip = inet_ntop(AF_INET, &in.sin_addr, text, sizeof text) ? text : "";
        return true;
    }
    if (address.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
        port = ntohs(in6.sin6_port);
        ip = inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text) ? text : "";
        return true;
    }
    return false;
}

// The descriptor of the connection between the two ends, among this process's sockets.
std::optional<int> find_connection(int local_port, const std::string& remote_ip, int remote_port)
{
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder)
        return std::nullopt;
    std::optional<int> found;
    while (const dirent* entry = ::readdir(folder)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // Skips . and .., which are no numbers, and the descriptor opened here to read the folder.
        if (end == entry->d_name || *end != '\0' || fd == ::dirfd(folder))
            continue;
        struct stat info {};
        if (::fstat(static_cast<int>(fd), &info) != 0 || !S_ISSOCK(info.st_mode))
            continue;
        sockaddr_storage local{};
        sockaddr_storage remote{};
        socklen_t local_size = sizeof local;
        socklen_t remote_size = sizeof remote;
        // A listening socket can share the local port but has no peer, so getpeername fails and it
        // is passed over.
        if (::getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &local_size) != 0 ||
            ::getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&remote), &remote_size) != 0)
            continue;
        int port = 0;
        int peer_port = 0;
        std::string ip;
        std::string peer_ip;
        if (end_of(local, port, ip) && end_of(remote, peer_port, peer_ip) && port == local_port &&
            peer_port == remote_port && peer_ip == remote_ip) {
            found = static_cast<int>(fd);
            break;
        }
    }
    ::closedir(folder);
    return found;
}

} // namespace

CallerWatch::CallerWatch(int local_port, std::string remote_ip, int remote_port)
    : m_local_port(local_port), m_remote_ip(std::move(remote_ip)), m_remote_port(remote_port)
{
}

CallerWatch::~CallerWatch()
{
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
        if (m_wake >= 0) {
            // The count stays in the eventfd because the thread polls it without reading it, so
            // the wake holds even if the thread has not reached poll() yet.
            const std::uint64_t one = 1;
            (void)!::write(m_wake, &one, sizeof one);
        }
    }
    if (m_thread.joinable())
        m_thread.join();
    if (m_wake >= 0)
        ::close(m_wake);
}

std::stop_token CallerWatch::watch()
{
    std::lock_guard lock(m_mutex);
    if (m_started || m_ended)
        return m_gone.get_token();
    m_started = true;
    const auto connection = find_connection(m_local_port, m_remote_ip, m_remote_port);
    m_wake = ::eventfd(0, EFD_CLOEXEC);
    if (!connection || m_wake < 0)
        return std::stop_token(); // nothing to watch: never stops
    m_thread = std::thread([this, fd = *connection] {
        pollfd watched[2] = {{fd, POLLRDHUP, 0}, {m_wake, POLLIN, 0}};
        for (;;) {
            const int ready = ::poll(watched, 2, -1);
            if (ready < 0 && errno == EINTR)
                continue;
            // Checked before the connection: when both are ready, the end of this object wins and
            // no stop is requested.
            if (ready < 0 || watched[1].revents != 0)
                return;
            // POLLRDHUP also comes when the client shuts down only its sending side, so such a
            // client counts as gone. poll() reports the other three without being asked.
            if (watched[0].revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) {
                m_gone.request_stop();
                return;
            }
        }
    });
    return m_gone.get_token();
}

} // namespace ostrel
