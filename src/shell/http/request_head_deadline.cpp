#include "shell/http/request_head_deadline.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

namespace {

using Clock = std::chrono::steady_clock;

// Waits until `sock` is ready for `events` or `limit` has passed; true when ready (or hung up,
// which the read or write then reports).
bool wait_for(socket_t sock, short events, std::chrono::milliseconds limit)
{
    pollfd entry{sock, events, 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(limit.count(), 0)));
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0;
    }
}

void address_of(const sockaddr_storage& address, std::string& ip, int& port)
{
    std::array<char, INET6_ADDRSTRLEN> text{};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &v4.sin_addr, text.data(), text.size());
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text.data(), text.size());
        port = ntohs(v6.sin6_port);
    }
    ip = text.data();
}

// Whether `bytes`, a write of the library, is the head of an answer that announces its length:
// its body, if it has one, is written at once after it.
bool is_head_with_length(std::string_view bytes)
{
    return bytes.starts_with("HTTP/1.1 ") && !bytes.starts_with("HTTP/1.1 1") && bytes.ends_with("\r\n\r\n") &&
           bytes.find("\r\nContent-Length: ") != std::string_view::npos;
}

// A connection's socket as the library reads and writes it. Reads come through a buffer of one
// request's: what a request left unread in it (a body its handler refused without reading) is
// dropped before the next request is read, as the library's own stream, made anew for each
// request, drops it; kept, it would be read as the next request's head.
//
// Reads and writes are tried at once and wait only when the socket is not ready: the keep-alive
// wait has seen the request's bytes arrive, and an answer of a few bytes fits in the socket's
// buffer, so a poll before each would be one system call more for nothing. An answer's head with
// its length is held until its body's first write, and both go out in one send: two sends make
// two segments (small writes are sent at once here) and wake the client twice.
class DeadlineStream final : public httplib::Stream {
public:
    DeadlineStream(socket_t sock, std::chrono::milliseconds read_limit, std::chrono::milliseconds write_limit)
        : m_sock(sock), m_read_limit(read_limit), m_write_limit(write_limit)
    {
    }

    void wait_for_head_until(Clock::time_point deadline) { m_head_deadline = deadline; }
    void head_read() { m_head_deadline.reset(); }
    // A head was still awaited when its time ran out.
    bool head_too_late() const { return m_head_deadline && Clock::now() >= *m_head_deadline; }
    bool has_buffered() const { return m_read_at < m_read_end; }
    void drop_buffered() { m_read_at = m_read_end = 0; }

    // Sends a held head whose answer had no body (or whose body failed): once the request is done.
    bool send_held()
    {
        if (m_held.empty())
            return true;
        const bool sent = send_all({}, 0);
        m_held.clear();
        return sent;
    }

    bool is_readable() const override { return has_buffered() || wait_for(m_sock, POLLIN, read_limit()); }
    bool is_writable() const override { return wait_for(m_sock, POLLOUT, m_write_limit); }

    ssize_t read(char* ptr, size_t size) override
    {
        if (!has_buffered()) {
            if (size >= m_buffer.size())
                return receive(ptr, size);
            const ssize_t got = receive(m_buffer.data(), m_buffer.size());
            if (got <= 0)
                return got;
            m_read_at = 0;
            m_read_end = static_cast<std::size_t>(got);
        }
        const std::size_t taken = std::min(size, m_read_end - m_read_at);
        std::memcpy(ptr, m_buffer.data() + m_read_at, taken);
        m_read_at += taken;
        return static_cast<ssize_t>(taken);
    }

    // Writes all of `ptr` (the library takes a short write of a head or a body as a whole one).
    ssize_t write(const char* ptr, size_t size) override
    {
        if (m_held.empty() && size <= kMostHeldBytes && is_head_with_length(std::string_view(ptr, size))) {
            m_held.assign(ptr, size);
            return static_cast<ssize_t>(size);
        }
        const bool sent = send_all(ptr, size);
        m_held.clear();
        return sent ? static_cast<ssize_t>(size) : -1;
    }

    // A connection's two ends stay what they were when it opened: asked once, not for every request.
    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        const End& end = end_of(m_remote, ::getpeername);
        ip = end.ip;
        port = end.port;
    }

    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        const End& end = end_of(m_local, ::getsockname);
        ip = end.ip;
        port = end.port;
    }

    socket_t socket() const override { return m_sock; }

private:
    // A head is a few hundred bytes; one far larger is sent on its own.
    static constexpr std::size_t kMostHeldBytes = 16 * 1024;

    // The per-read limit, shortened to what is left of the head's time while a head is read.
    std::chrono::milliseconds read_limit() const
    {
        if (!m_head_deadline)
            return m_read_limit;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*m_head_deadline - Clock::now());
        return std::clamp(left, std::chrono::milliseconds(0), m_read_limit);
    }

    // What is there now, or, once the socket is readable within the read limit, what came; -1 when
    // nothing came in time.
    ssize_t receive(char* ptr, size_t size)
    {
        bool waited = false;
        for (;;) {
            const ssize_t got = ::recv(m_sock, ptr, size, MSG_DONTWAIT);
            if (got >= 0)
                return got;
            if (errno == EINTR)
                continue;
            if ((errno != EAGAIN && errno != EWOULDBLOCK) || waited)
                return -1;
            if (!wait_for(m_sock, POLLIN, read_limit()))
                return -1;
            waited = true; // readable: a second try finds the bytes (or the error, or the end)
        }
    }

    // Sends the held head, then `size` bytes of `ptr`, whole; each stall waits the write limit at
    // most. False when the socket failed or stayed full that long.
    bool send_all(const char* ptr, size_t size)
    {
        std::size_t held_left = m_held.size();
        std::size_t body_left = size;
        while (held_left + body_left > 0) {
            iovec parts[2] = {{m_held.data() + (m_held.size() - held_left), held_left},
                              {const_cast<char*>(ptr) + (size - body_left), body_left}};
            msghdr message{};
            message.msg_iov = held_left > 0 ? parts : parts + 1;
            message.msg_iovlen = held_left > 0 ? 2 : 1;
            const ssize_t sent = ::sendmsg(m_sock, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0) {
                if (errno == EINTR)
                    continue;
                if ((errno != EAGAIN && errno != EWOULDBLOCK) || !wait_for(m_sock, POLLOUT, m_write_limit))
                    return false;
                continue;
            }
            const std::size_t from_held = std::min(held_left, static_cast<std::size_t>(sent));
            held_left -= from_held;
            body_left -= static_cast<std::size_t>(sent) - from_held;
        }
        return true;
    }

    socket_t m_sock;
    std::chrono::milliseconds m_read_limit;
    std::chrono::milliseconds m_write_limit;
    std::optional<Clock::time_point> m_head_deadline;
    std::array<char, 4096> m_buffer{};
    std::size_t m_read_at = 0;
    std::size_t m_read_end = 0;
    std::string m_held; // an answer's head, waiting for its body's first write
    struct End {
        std::string ip;
        int port = 0;
    };
    mutable std::optional<End> m_remote;
    mutable std::optional<End> m_local;

    // The end `ask` names (getpeername, getsockname), asked of the system the first time only.
    End& end_of(std::optional<End>& cached, int (*ask)(int, sockaddr*, socklen_t*)) const
    {
        if (!cached) {
            cached.emplace();
            sockaddr_storage address{};
            socklen_t length = sizeof address;
            if (ask(m_sock, reinterpret_cast<sockaddr*>(&address), &length) == 0)
                address_of(address, cached->ip, cached->port);
        }
        return *cached;
    }
};

std::chrono::milliseconds limit_of(time_t sec, time_t usec)
{
    return std::chrono::seconds(sec) + std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::microseconds(usec));
}

} // namespace

bool BridgeHttpServer::process_and_close_socket(socket_t sock)
{
    DeadlineStream stream(sock, limit_of(read_timeout_sec_, read_timeout_usec_), limit_of(write_timeout_sec_, write_timeout_usec_));
    const auto keep_alive = std::chrono::seconds(keep_alive_timeout_sec_);
    // Waited for in short slices, so that a server being stopped is noticed at once.
    constexpr auto kSlice = std::chrono::milliseconds(50);
    bool answered = false;
    for (std::size_t count = keep_alive_max_count_; count > 0; --count) {
        const auto began = Clock::now();
        stream.drop_buffered();
        stream.wait_for_head_until(began + kRequestHeadTime);
        bool arrived = false;
        while (!arrived && svr_sock_ != INVALID_SOCKET && Clock::now() - began < keep_alive)
            arrived = wait_for(sock, POLLIN, kSlice);
        if (!arrived || svr_sock_ == INVALID_SOCKET)
            break;
        bool connection_closed = false;
        answered = process_request(stream, count == 1, connection_closed, [&stream](httplib::Request&) { stream.head_read(); });
        answered = stream.send_held() && answered;
        // The library answers a head it could not read whole with 400 and would wait for another.
        if (!answered || connection_closed || stream.head_too_late())
            break;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return answered;
}

} // namespace ostrel
