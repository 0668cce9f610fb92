#pragma once

// The bridge's connections, every one of them watched by one thread (the loop, over epoll): a
// connection costs no thread and a kilobyte or two while it opens, waits between requests,
// sends its request's head or body, gets a small answer of the loop's own (a page file, a
// refusal) or holds an event stream. Only a request that has come whole, and that the bridge's
// checks let in, goes to a call thread (call_threads.hpp), which writes its answer and gives the
// connection back. So no number of connections that trickle their heads, keep idle or send their
// bodies slowly can take a thread from the page's calls.
//
// A connection's life: opened (accepted) -> its head is read, within kRequestHeadTime of the
// moment it began to wait for one (a connection that sends nothing at all for kIdleTime is
// closed) -> the bridge's head check (Hooks::on_head) tells what comes next: an answer of the
// loop's own, an event stream, or a call, whose body the loop then reads, at a mean rate of at
// least kBodyMinRate after kBodyGrace -> a call thread runs the call (Hooks::on_request) and
// writes its answer; it reads the connection's next request itself when that comes within
// kLinger (a page's calls one after another then never wait for a hand-off between threads), else
// gives the connection back to the loop, which waits for the next head.
//
// Bounds: at most `most_connections()` connections are open (half the open-file limit, so that the
// program's own files are never refused for them); a new one beyond that closes the oldest that has
// not shown a session (Connection::has_session), else the oldest a call is not running on, else
// the new one itself. An event stream and a connection whose call runs are never closed for
// another.
//
// Threads: the loop's thread owns every connection but those a call thread holds; a call thread
// touches only the connection it holds. Only the loop closes a descriptor. Event streams are
// written by the loop; deliver() may be called from any thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "shell/http/call_threads.hpp"
#include "shell/http/http_answer.hpp"
#include "shell/http/http_request.hpp"
#include "util/result.hpp"

namespace ostrel {

using LoopClock = std::chrono::steady_clock;

inline constexpr std::chrono::seconds kRequestHeadTime{10};
inline constexpr std::chrono::seconds kIdleTime{5};
inline constexpr std::chrono::seconds kBodyGrace{10};
inline constexpr std::size_t kBodyMinRate = 64 * 1024; // bytes a second
inline constexpr std::chrono::milliseconds kLinger{20};
// The longest a write may stall before its connection is given up.
inline constexpr std::chrono::seconds kWriteStall{5};

// What a head lets come next (Hooks::on_head's answer).
struct HeadVerdict {
    enum class Kind { Call, Answer, Stream };
    Kind kind = Kind::Call;
    // The head carried a valid session token: the connection is the page's.
    bool has_session = false;
    // Answer: the answer's head and body, and a body kept elsewhere (a page file's bytes) written
    // after it; with `head_only` (a HEAD request) the head alone, with the body's length. The loop
    // decides whether the connection closes after it (the head's `close` may only ask it to).
    AnswerHead answer_head;
    std::string answer_body;
    std::string_view answer_view;
    bool head_only = false;
    // Stream: the stream's head and first bytes, and the page it is for.
    std::string stream_opening;
    std::string stream_page;
};

struct Connection {
    Connection(int fd, LoopClock::time_point opened) : fd(fd), opened(opened) {}

    const int fd;
    const LoopClock::time_point opened;
    std::uint64_t id = 0; // the loop's name for it in epoll's events (a descriptor's number is reused)
    // Some request on it carried a valid session token.
    bool has_session = false;
    // Stopped once the client closes its end while a call thread holds the connection: a long call
    // that watches its caller stops its work then. Made anew each time a call thread takes it.
    std::shared_ptr<std::stop_source> gone;

    // What the loop keeps (the call thread that holds the connection may use `reader`).
    RequestReader reader;
    enum class Stage { Reading, Writing, Calling, Streaming };
    Stage stage = Stage::Reading;
    LoopClock::time_point waiting_since;   // for the head, or the loop's answer's last progress
    LoopClock::time_point body_since;      // when its body began to be read
    std::deque<std::string> out;           // bytes the loop writes (its own answers, events)
    std::string_view out_view;             // bytes written after `out`, kept elsewhere (a page file's)
    std::size_t out_at = 0;                // bytes of the first piece already written
    bool close_after_out = false;
    // Set by a call thread that gives the connection back: close it, or answer a head it read.
    bool hand_back_close = false;
    std::optional<HeadVerdict> pending_verdict;
    int pending_bad_status = 0;
    std::string stream_page;               // the page whose event stream this is
    std::string stream_outbox;             // events not yet taken by the loop (under the loop's lock)
    LoopClock::time_point stream_written;
};

// What a call thread does once it has answered (Hooks::on_request's answer).
struct AfterAnswer {
    bool close = false;
    // Runs on the call thread after the connection was given back (the work of a call answered
    // later, over the page's event stream).
    std::function<void()> then;
};

class ConnectionLoop {
public:
    struct Hooks {
        // A request's head is whole: what comes next. On the loop's thread, or on a call thread for a
        // request read while it lingers; it must not wait.
        std::function<HeadVerdict(const HttpRequest& head)> on_head;
        // A whole request of kind Call: answer it on `connection` (the call thread's own until this
        // returns). On a call thread.
        std::function<AfterAnswer(Connection& connection, HttpRequest request)> on_request;
        // About once a second, on the loop's thread, while there are connections or `wants_ticks`
        // answers true (asked on the loop's thread).
        std::function<void(LoopClock::time_point now)> on_tick;
        std::function<bool()> wants_ticks;
        // An event stream for `page` opened, or ended.
        std::function<void(const std::string& page)> on_stream_opened;
        std::function<void(const std::string& page)> on_stream_closed;
    };

    // Takes `listening`, a bound and listening socket; serves on a thread of its own from start().
    ConnectionLoop(int listening, Hooks hooks);
    ~ConnectionLoop();
    ConnectionLoop(const ConnectionLoop&) = delete;
    ConnectionLoop& operator=(const ConnectionLoop&) = delete;

    Result<void> start();
    // Closes the event streams at once (their pages are told by the close).
    void end_streams();
    // Stops accepting and closes every connection the loop holds; joins the loop's thread, tells the
    // calls still running that their callers are gone, and waits for them. Each closes its
    // connection when it is done.
    void stop();

    // Queues `bytes` on every event stream for which `to` is true (every one when it is empty).
    void deliver(const std::string& bytes, const std::function<bool(const std::string& page)>& to = {});
    // Whether any event stream is open.
    bool has_stream() const;

    // How many connections may be open at once, from the open-file limit.
    static std::size_t most_connections();

private:
    void run();
    bool stopping() const;
    void accept_all(std::uint64_t& next_id);
    bool make_room();
    void on_event(const std::shared_ptr<Connection>& connection, std::uint32_t events);
    void read_from(const std::shared_ptr<Connection>& connection);
    void advance(const std::shared_ptr<Connection>& connection, RequestReader::Step step);
    void apply(const std::shared_ptr<Connection>& connection, HeadVerdict verdict);
    void begin_call(const std::shared_ptr<Connection>& connection, HttpRequest request);
    void write_out(const std::shared_ptr<Connection>& connection);
    void answer_and_close(const std::shared_ptr<Connection>& connection, int status);
    void wait_for_next(const std::shared_ptr<Connection>& connection, LoopClock::time_point since);
    void arm(const Connection& connection);
    void close(const std::shared_ptr<Connection>& connection);
    void take_back();
    void flush_streams();
    void check_times(LoopClock::time_point now);

    // On a call thread: the call, then the connection's next ones while they come within kLinger.
    void serve_calls(const std::shared_ptr<Connection>& connection, HttpRequest request);
    void hand_back(const std::shared_ptr<Connection>& connection);

    const int m_listening;
    Hooks m_hooks;
    const std::size_t m_most;
    int m_epoll = -1;
    int m_wake = -1; // an eventfd: a connection given back, an event queued, a stop
    std::thread m_thread;
    CallThreads m_calls;
    std::unordered_map<int, std::shared_ptr<Connection>> m_connections; // the loop's thread only
    LoopClock::time_point m_last_check;
    std::vector<char> m_scratch; // what one read of the loop takes
    bool m_accept_paused = false;

    mutable std::mutex m_mutex; // guards what follows
    std::vector<std::shared_ptr<Connection>> m_given_back;
    std::vector<std::shared_ptr<Connection>> m_streams;
    bool m_streams_ended = false;
    bool m_stopping = false;
};

} // namespace ostrel
