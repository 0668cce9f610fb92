#include "shell/http/connection_loop.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "shell/http/http_answer.hpp"
#include "util/log.hpp"
#include "util/str_cat.hpp"
#include "util/text_case.hpp"

namespace ostrel {

namespace {

constexpr std::uint64_t kListenerId = 0;
constexpr std::uint64_t kWakeId = 1;
// How often the loop looks at every connection's time, and tells the bridge the time.
constexpr auto kCheckEvery = std::chrono::milliseconds(250);
constexpr auto kTickEvery = std::chrono::seconds(1);
// A quiet event stream gets a comment this often, so that a browser (or a proxy between) never
// takes it for a dead one.
constexpr auto kStreamKeepAlive = std::chrono::seconds(5);
// Events queued for a stream whose page stopped reading it: past this the stream is closed (its
// page opens it again, and reads again what it needs).
constexpr std::size_t kMostQueuedEventBytes = 64 * 1024 * 1024;
// A refused request's body up to this size is read off and the connection kept; a larger one
// closes the connection instead of being read for nothing.
constexpr std::size_t kMostSkippedBody = 64 * 1024;
constexpr std::size_t kLoopReadBytes = 256 * 1024;
constexpr std::size_t kLingerReadBytes = 64 * 1024;
// Call threads: a quiet program keeps a few; at most this many calls run at once (the rest wait).
constexpr std::size_t kKeptCallThreads = 16;
constexpr std::size_t kMostCallThreads = 1024;
constexpr auto kCallThreadIdleEnd = std::chrono::seconds(30);

void wake(int fd)
{
    const std::uint64_t one = 1;
    (void)!::write(fd, &one, sizeof one);
}

std::string small_answer(int status, std::string_view json_body)
{
    AnswerHead head;
    head.status = status;
    head.close = true;
    if (!json_body.empty())
        head.content_type = "application/json";
    return str_cat(answer_head_text(head, json_body.size()), json_body);
}

// What the bytes read come to, on whichever thread reads them: read on, a whole call, a verdict
// of the head that the loop carries out (an answer of its own, a stream), or a request that
// cannot be read. A head of a call lets its body in here.
enum class Next { Read, Call, LoopVerdict, Bad };

Next after_step(Connection& connection, RequestReader::Step step, const ConnectionLoop::Hooks& hooks,
                HeadVerdict& verdict)
{
    for (;;) {
        switch (step) {
        case RequestReader::Step::More:
            return Next::Read;
        case RequestReader::Step::Request:
            return Next::Call;
        case RequestReader::Step::Bad:
            return Next::Bad;
        case RequestReader::Step::Head:
            break;
        }
        HttpRequest& head = connection.reader.head();
        verdict = hooks.on_head(head);
        if (verdict.has_session)
            connection.has_session = true;
        if (verdict.kind != HeadVerdict::Kind::Call)
            return Next::LoopVerdict;
        std::string reason;
        const auto framing = body_framing(head, &reason);
        if (!framing) {
            connection.reader.fail(400);
            return Next::Bad;
        }
        if (framing->kind == BodyFraming::Kind::Length && framing->length > kMaxRequestBodyBytes) {
            connection.reader.fail(413);
            return Next::Bad;
        }
        if (framing->kind != BodyFraming::Kind::None && ascii_lowercase(head.header("expect")) == "100-continue") {
            // A client that waits to be told before it sends its body (curl does, for large ones).
            constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
            (void)::send(connection.fd, kContinue.data(), kContinue.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        connection.body_since = LoopClock::now();
        connection.reader.read_body(*framing, kMaxRequestBodyBytes);
        step = connection.reader.resume();
    }
}

} // namespace

std::size_t ConnectionLoop::most_connections()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 16384;
    return std::clamp<std::size_t>(static_cast<std::size_t>(limit.rlim_cur) / 2, 16, 16384);
}

ConnectionLoop::ConnectionLoop(int listening, Hooks hooks)
    : m_listening(listening), m_hooks(std::move(hooks)), m_most(most_connections()),
      m_calls(kKeptCallThreads, kMostCallThreads, kCallThreadIdleEnd)
{
}

ConnectionLoop::~ConnectionLoop()
{
    stop();
    if (m_epoll >= 0)
        ::close(m_epoll);
    if (m_wake >= 0)
        ::close(m_wake);
}

Result<void> ConnectionLoop::start()
{
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_epoll < 0 || m_wake < 0)
        return fail("The bridge could not watch its connections: ", std::strerror(errno));
    ::fcntl(m_listening, F_SETFL, ::fcntl(m_listening, F_GETFL) | O_NONBLOCK);
    epoll_event listener{EPOLLIN, {.u64 = kListenerId}};
    epoll_event woken{EPOLLIN, {.u64 = kWakeId}};
    if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_listening, &listener) != 0 ||
        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &woken) != 0)
        return fail("The bridge could not watch its connections: ", std::strerror(errno));
    m_last_check = LoopClock::now();
    m_thread = std::thread([this] { run(); });
    return {};
}

void ConnectionLoop::end_streams()
{
    {
        std::lock_guard lock(m_mutex);
        m_streams_ended = true;
    }
    if (m_wake >= 0)
        wake(m_wake);
}

void ConnectionLoop::stop()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_stopping = true;
    }
    if (m_wake >= 0)
        wake(m_wake);
    if (m_thread.joinable())
        m_thread.join();
    else
        ::close(m_listening);
    // Nobody waits for the calls still running: those that watch their caller stop now. Each closes
    // its connection once it has answered.
    for (const auto& [id, connection] : m_connections)
        if (connection->stage == Connection::Stage::Calling && connection->gone)
            connection->gone->request_stop();
    m_calls.shutdown();
}

bool ConnectionLoop::has_stream() const
{
    std::lock_guard lock(m_mutex);
    return !m_streams.empty();
}

void ConnectionLoop::deliver(const std::string& bytes, const std::function<bool(const std::string& page)>& to)
{
    bool queued = false;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& stream : m_streams) {
            if (to && !to(stream->stream_page))
                continue;
            stream->stream_outbox += bytes;
            queued = true;
        }
    }
    if (queued)
        wake(m_wake);
}

bool ConnectionLoop::stopping() const
{
    std::lock_guard lock(m_mutex);
    return m_stopping;
}

void ConnectionLoop::run()
{
    std::array<epoll_event, 256> events{};
    std::uint64_t next_id = kWakeId + 1;
    LoopClock::time_point last_tick = LoopClock::now();
    m_scratch.resize(kLoopReadBytes);
    for (;;) {
        // Looked at before the loop sleeps too: a stop's wake may have been read together with an
        // earlier one (an eventfd's read takes every wake written so far), and none would follow.
        if (stopping())
            break;
        // A program without connections sleeps until one comes; times are looked at only while
        // there is something to time.
        const bool timing = !m_connections.empty() || m_accept_paused || (m_hooks.wants_ticks && m_hooks.wants_ticks());
        const int count = ::epoll_wait(m_epoll, events.data(), static_cast<int>(events.size()),
                                       timing ? static_cast<int>(kCheckEvery.count()) : -1);
        if (stopping())
            break;
        for (int event_idx = 0; event_idx < count; ++event_idx) {
            const epoll_event& event = events[static_cast<std::size_t>(event_idx)];
            if (event.data.u64 == kListenerId) {
                accept_all(next_id);
            } else if (event.data.u64 == kWakeId) {
                std::uint64_t ignored = 0;
                (void)!::read(m_wake, &ignored, sizeof ignored);
                take_back();
                flush_streams();
            } else if (auto found = m_connections.find(event.data.u64); found != m_connections.end()) {
                on_event(std::shared_ptr<Connection>(found->second), event.events);
            }
        }
        const auto now = LoopClock::now();
        if (now - m_last_check >= kCheckEvery) {
            m_last_check = now;
            check_times(now);
        }
        if (now - last_tick >= kTickEvery) {
            last_tick = now;
            if (m_hooks.on_tick)
                m_hooks.on_tick(now);
        }
    }
    // Stopped: every connection the loop holds goes; those a call holds go when it gives them back.
    std::vector<std::shared_ptr<Connection>> held;
    for (const auto& [id, connection] : m_connections)
        if (connection->stage != Connection::Stage::Calling)
            held.push_back(connection);
    {
        std::lock_guard lock(m_mutex);
        for (const auto& connection : m_given_back)
            held.push_back(connection);
        m_given_back.clear();
    }
    for (const auto& connection : held)
        close(connection);
    ::close(m_listening);
}

void ConnectionLoop::accept_all(std::uint64_t& next_id)
{
    for (;;) {
        const int fd = ::accept4(m_listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if ((errno == EMFILE || errno == ENFILE) && make_room())
                continue;
            if (errno == EMFILE || errno == ENFILE) {
                // Nothing to close for it: the listener rests until the next look at the time,
                // rather than waking the loop for the same connection again and again.
                epoll_event paused{0, {.u64 = kListenerId}};
                ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, m_listening, &paused);
                m_accept_paused = true;
                log::get("ostrel_lib::shell::bridge")->warn("the bridge has no descriptor left for a new connection");
            }
            return;
        }
        if (m_connections.size() >= m_most && !make_room()) {
            ::close(fd);
            continue;
        }
        const auto now = LoopClock::now();
        auto connection = std::make_shared<Connection>(fd, now);
        connection->id = next_id++;
        connection->waiting_since = now;
        epoll_event watched{EPOLLIN | EPOLLRDHUP | EPOLLONESHOT, {.u64 = connection->id}};
        if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &watched) != 0) {
            ::close(fd);
            continue;
        }
        m_connections.emplace(connection->id, std::move(connection));
    }
}

bool ConnectionLoop::make_room()
{
    // The oldest connection without a session, else the oldest of the page's that no call holds.
    std::shared_ptr<Connection> victim;
    for (const auto& [id, connection] : m_connections) {
        if (connection->stage == Connection::Stage::Calling || connection->stage == Connection::Stage::Streaming)
            continue;
        if (!victim || std::pair(connection->has_session, connection->opened) < std::pair(victim->has_session, victim->opened))
            victim = connection;
    }
    if (!victim)
        return false;
    close(victim);
    return true;
}

void ConnectionLoop::on_event(const std::shared_ptr<Connection>& connection, std::uint32_t events)
{
    const bool hung_up = (events & (EPOLLHUP | EPOLLERR)) != 0;
    switch (connection->stage) {
    case Connection::Stage::Calling:
        // Armed only for the client's close while the call runs.
        if (connection->gone)
            connection->gone->request_stop();
        return;
    case Connection::Stage::Streaming:
        if (hung_up || (events & (EPOLLRDHUP | EPOLLIN))) {
            // A page sends nothing on its stream: whatever comes is its close.
            close(connection);
            return;
        }
        write_out(connection);
        return;
    case Connection::Stage::Writing:
        if (hung_up) {
            close(connection);
            return;
        }
        write_out(connection);
        return;
    case Connection::Stage::Reading:
        read_from(connection);
        return;
    }
}

void ConnectionLoop::read_from(const std::shared_ptr<Connection>& connection)
{
    const ssize_t got = ::recv(connection->fd, m_scratch.data(), m_scratch.size(), MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        arm(*connection);
        return;
    }
    if (got <= 0) {
        close(connection);
        return;
    }
    advance(connection, connection->reader.take(m_scratch.data(), static_cast<std::size_t>(got)));
}

void ConnectionLoop::advance(const std::shared_ptr<Connection>& connection, RequestReader::Step step)
{
    HeadVerdict verdict;
    switch (after_step(*connection, step, m_hooks, verdict)) {
    case Next::Read:
        arm(*connection);
        return;
    case Next::Call:
        begin_call(connection, connection->reader.take_request());
        return;
    case Next::LoopVerdict:
        apply(connection, std::move(verdict));
        return;
    case Next::Bad:
        answer_and_close(connection, connection->reader.bad_status());
        return;
    }
}

void ConnectionLoop::apply(const std::shared_ptr<Connection>& connection, HeadVerdict verdict)
{
    const HttpRequest& head = connection->reader.head();
    if (verdict.kind == HeadVerdict::Kind::Stream) {
        connection->reader.skip_body(0);
        connection->stage = Connection::Stage::Streaming;
        connection->stream_page = verdict.stream_page;
        connection->stream_written = LoopClock::now();
        connection->out.push_back(std::move(verdict.stream_opening));
        {
            std::lock_guard lock(m_mutex);
            m_streams.push_back(connection);
        }
        if (m_hooks.on_stream_opened)
            m_hooks.on_stream_opened(connection->stream_page);
        write_out(connection);
        return;
    }
    // An answer of the loop's own. A body that came with the request is read off when it is small;
    // a larger one, or one in chunks, is not read for nothing: the connection closes after the answer.
    std::string reason;
    const auto framing = body_framing(head, &reason);
    // A client that waits to be told to send its body is told no: it will not send it.
    const bool close_after = verdict.answer_head.close || head.wants_close() || !framing ||
                             !head.header("expect").empty() ||
                             framing->kind == BodyFraming::Kind::Chunked ||
                             (framing->kind == BodyFraming::Kind::Length && framing->length > kMostSkippedBody);
    if (!close_after)
        connection->reader.skip_body(framing->kind == BodyFraming::Kind::Length ? framing->length : 0);
    verdict.answer_head.close = close_after;
    const std::size_t length = verdict.answer_body.size() + verdict.answer_view.size();
    connection->stage = Connection::Stage::Writing;
    connection->waiting_since = LoopClock::now();
    connection->body_since = connection->waiting_since;
    connection->out.push_back(answer_head_text(verdict.answer_head, length));
    if (!verdict.head_only) {
        if (!verdict.answer_body.empty())
            connection->out.push_back(std::move(verdict.answer_body));
        connection->out_view = verdict.answer_view;
    }
    connection->close_after_out = close_after;
    write_out(connection);
}

void ConnectionLoop::begin_call(const std::shared_ptr<Connection>& connection, HttpRequest request)
{
    connection->stage = Connection::Stage::Calling;
    connection->gone = std::make_shared<std::stop_source>();
    // While the call runs the loop watches only for the client's close.
    epoll_event watched{EPOLLRDHUP | EPOLLONESHOT, {.u64 = connection->id}};
    ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, connection->fd, &watched);
    auto owned = std::make_shared<HttpRequest>(std::move(request));
    m_calls.enqueue([this, connection, owned] { serve_calls(connection, std::move(*owned)); });
}

void ConnectionLoop::write_out(const std::shared_ptr<Connection>& connection)
{
    while (!connection->out.empty() || !connection->out_view.empty()) {
        std::array<iovec, 16> parts{};
        std::size_t count = 0;
        for (std::size_t piece_idx = 0; piece_idx < connection->out.size() && count + 1 < parts.size(); ++piece_idx) {
            const std::string& piece = connection->out[piece_idx];
            const std::size_t skip = piece_idx == 0 ? connection->out_at : 0;
            parts[count++] = {const_cast<char*>(piece.data() + skip), piece.size() - skip};
        }
        if (count == connection->out.size() && !connection->out_view.empty())
            parts[count++] = {const_cast<char*>(connection->out_view.data()), connection->out_view.size()};
        msghdr message{};
        message.msg_iov = parts.data();
        message.msg_iovlen = count;
        const ssize_t sent = ::sendmsg(connection->fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            arm(*connection);
            return;
        }
        if (sent < 0) {
            close(connection);
            return;
        }
        connection->waiting_since = LoopClock::now();
        connection->stream_written = connection->waiting_since;
        for (std::size_t left = static_cast<std::size_t>(sent); left > 0;) {
            if (!connection->out.empty()) {
                const std::size_t rest = connection->out.front().size() - connection->out_at;
                if (left < rest) {
                    connection->out_at += left;
                    break;
                }
                left -= rest;
                connection->out.pop_front();
                connection->out_at = 0;
            } else {
                connection->out_view.remove_prefix(std::min(left, connection->out_view.size()));
                left = 0;
            }
        }
    }
    if (connection->stage == Connection::Stage::Streaming) {
        arm(*connection);
        return;
    }
    if (connection->close_after_out) {
        close(connection);
        return;
    }
    wait_for_next(connection, LoopClock::now());
}

void ConnectionLoop::answer_and_close(const std::shared_ptr<Connection>& connection, int status)
{
    connection->stage = Connection::Stage::Writing;
    connection->waiting_since = LoopClock::now();
    const std::string body = status == 413 ? nlohmann::ordered_json(std::string(kRequestBodyTooLarge)).dump() : "";
    connection->out.push_back(small_answer(status, body));
    connection->close_after_out = true;
    write_out(connection);
}

void ConnectionLoop::wait_for_next(const std::shared_ptr<Connection>& connection, LoopClock::time_point since)
{
    connection->stage = Connection::Stage::Reading;
    connection->waiting_since = since;
    connection->body_since = since;
    // The next request may be held whole already.
    advance(connection, connection->reader.resume());
}

void ConnectionLoop::arm(const Connection& connection)
{
    std::uint32_t events = EPOLLONESHOT;
    switch (connection.stage) {
    case Connection::Stage::Reading:
        events |= EPOLLIN | EPOLLRDHUP;
        break;
    case Connection::Stage::Writing:
        events |= EPOLLOUT;
        break;
    case Connection::Stage::Streaming:
        events |= EPOLLIN | EPOLLRDHUP;
        if (!connection.out.empty() || !connection.out_view.empty())
            events |= EPOLLOUT;
        break;
    case Connection::Stage::Calling:
        events |= EPOLLRDHUP;
        break;
    }
    epoll_event watched{events, {.u64 = connection.id}};
    ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, connection.fd, &watched);
}

void ConnectionLoop::close(const std::shared_ptr<Connection>& connection)
{
    if (m_connections.erase(connection->id) == 0)
        return;
    if (connection->stage == Connection::Stage::Streaming) {
        {
            std::lock_guard lock(m_mutex);
            std::erase(m_streams, connection);
        }
        if (m_hooks.on_stream_closed)
            m_hooks.on_stream_closed(connection->stream_page);
    }
    ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, connection->fd, nullptr);
    ::close(connection->fd);
}

void ConnectionLoop::take_back()
{
    std::vector<std::shared_ptr<Connection>> given;
    {
        std::lock_guard lock(m_mutex);
        given.swap(m_given_back);
    }
    const auto now = LoopClock::now();
    for (const auto& connection : given) {
        connection->stage = Connection::Stage::Reading;
        if (connection->hand_back_close) {
            close(connection);
        } else if (connection->pending_bad_status != 0) {
            const int status = std::exchange(connection->pending_bad_status, 0);
            answer_and_close(connection, status);
        } else if (connection->pending_verdict) {
            HeadVerdict verdict = std::move(*connection->pending_verdict);
            connection->pending_verdict.reset();
            apply(connection, std::move(verdict));
        } else {
            // Its time for the next head began when the call's answer was written.
            wait_for_next(connection, std::min(connection->waiting_since, now));
        }
    }
}

void ConnectionLoop::flush_streams()
{
    std::vector<std::shared_ptr<Connection>> ready;
    bool end_all = false;
    {
        std::lock_guard lock(m_mutex);
        end_all = m_streams_ended;
        for (const auto& stream : m_streams) {
            if (stream->stream_outbox.empty())
                continue;
            stream->out.push_back(std::move(stream->stream_outbox));
            stream->stream_outbox.clear();
            ready.push_back(stream);
        }
    }
    if (end_all) {
        std::vector<std::shared_ptr<Connection>> streams;
        {
            std::lock_guard lock(m_mutex);
            streams = m_streams;
        }
        for (const auto& stream : streams)
            close(stream);
        return;
    }
    for (const auto& stream : ready) {
        std::size_t queued = 0;
        for (const std::string& piece : stream->out)
            queued += piece.size();
        if (queued > kMostQueuedEventBytes) {
            log::get("ostrel_lib::shell::bridge")->warn("an event stream whose page stopped reading it was closed");
            close(stream);
            continue;
        }
        write_out(stream);
    }
}

void ConnectionLoop::check_times(LoopClock::time_point now)
{
    if (m_accept_paused) {
        m_accept_paused = false;
        epoll_event listener{EPOLLIN, {.u64 = kListenerId}};
        ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, m_listening, &listener);
    }
    std::vector<std::shared_ptr<Connection>> ended;
    std::vector<std::pair<std::shared_ptr<Connection>, int>> refused;
    std::vector<std::shared_ptr<Connection>> quiet_streams;
    for (const auto& [id, connection] : m_connections) {
        const auto waited = now - connection->waiting_since;
        switch (connection->stage) {
        case Connection::Stage::Reading: {
            const RequestReader& reader = connection->reader;
            if (reader.reading_body()) {
                // The body's mean rate since it began, after its grace.
                const auto allowed = kBodyGrace + std::chrono::seconds(reader.body_received() / kBodyMinRate);
                if (now - connection->body_since > allowed)
                    refused.emplace_back(connection, 408);
            } else if (!reader.head_begun()) {
                if (waited > kIdleTime)
                    ended.push_back(connection);
            } else if (waited > kRequestHeadTime) {
                // A request line read whole, its headers not, is answered as a bad request.
                if (reader.request_line_read())
                    refused.emplace_back(connection, 400);
                else
                    ended.push_back(connection);
            }
            break;
        }
        case Connection::Stage::Writing:
            if (waited > kWriteStall)
                ended.push_back(connection);
            break;
        case Connection::Stage::Streaming:
            if (now - connection->stream_written > kStreamKeepAlive && connection->out.empty())
                quiet_streams.push_back(connection);
            break;
        case Connection::Stage::Calling:
            break;
        }
    }
    for (const auto& connection : ended)
        close(connection);
    for (const auto& [connection, status] : refused)
        answer_and_close(connection, status);
    for (const auto& stream : quiet_streams) {
        stream->out.push_back(": keep-alive\n\n");
        write_out(stream);
    }
}

void ConnectionLoop::serve_calls(const std::shared_ptr<Connection>& connection, HttpRequest request)
{
    thread_local std::vector<char> buffer(kLingerReadBytes);
    for (;;) {
        const bool client_closes = request.wants_close();
        AfterAnswer after = m_hooks.on_request(*connection, std::move(request));
        const auto answered = LoopClock::now();
        connection->waiting_since = answered;
        if (after.close || client_closes || connection->gone->stop_requested()) {
            connection->hand_back_close = true;
            hand_back(connection);
            if (after.then)
                after.then();
            return;
        }
        if (after.then || !connection->has_session) {
            hand_back(connection);
            if (after.then)
                after.then();
            return;
        }
        // The page's next call often comes at once: read here, it needs no hand-off to the loop and
        // back to a call thread. What the reader holds already (a request sent right after the
        // last) is looked at first.
        const auto linger_end = answered + kLinger;
        Next next = Next::Read;
        HeadVerdict verdict;
        for (RequestReader::Step step = connection->reader.resume();;) {
            next = after_step(*connection, step, m_hooks, verdict);
            if (next != Next::Read)
                break;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(linger_end - LoopClock::now());
            pollfd entry{connection->fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0)
                break;
            const ssize_t got = ::recv(connection->fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                step = RequestReader::Step::More;
                continue;
            }
            if (got <= 0) {
                connection->hand_back_close = true;
                break;
            }
            step = connection->reader.take(buffer.data(), static_cast<std::size_t>(got));
        }
        if (next == Next::LoopVerdict)
            connection->pending_verdict = std::move(verdict);
        if (next == Next::Bad)
            connection->pending_bad_status = connection->reader.bad_status();
        if (next != Next::Call) {
            hand_back(connection);
            return;
        }
        request = connection->reader.take_request();
    }
}

void ConnectionLoop::hand_back(const std::shared_ptr<Connection>& connection)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_stopping) {
            m_given_back.push_back(connection);
            wake(m_wake);
            return;
        }
    }
    // The loop has ended: nobody else holds the descriptor.
    ::close(connection->fd);
}

} // namespace ostrel
