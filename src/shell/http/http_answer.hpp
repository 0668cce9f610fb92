#pragma once

// How the bridge writes an answer on a connection: its head, then its body as it is, never
// compressed, never joined into one string first. A command's JSON answer goes out in the pieces
// its command wrote it in, gathered into few system calls; an answer still being written goes out
// in chunks while it is written; bytes go out from the buffer they were read into.
//
// These writes wait for a connection whose client reads slowly: each stall waits at most the
// writer's limit, after which the connection is given up. They run on a call thread, never on the
// loop's (connection_loop.hpp writes its own small answers without waiting).

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/invocation.hpp"

namespace ostrel {

// The reason phrase of a status ("OK", "Forbidden").
std::string_view reason_phrase(int status);

struct AnswerHead {
    int status = 200;
    std::string content_type;
    std::vector<std::pair<std::string, std::string>> headers;
    // Ends the connection after this answer ("Connection: close").
    bool close = false;
};

// The head's text, with "Content-Length: <length>", or, without a length, "Transfer-Encoding: chunked".
std::string answer_head_text(const AnswerHead& head, std::optional<std::size_t> length);

// Writes whole buffers on a socket that does not block, waiting for it while it is full.
class SocketWriter {
public:
    // `closing`: the connection closes after the answer written here, and its head says so.
    SocketWriter(int fd, std::chrono::milliseconds stall, bool closing = false) : m_fd(fd), m_stall(stall), m_closing(closing) {}
    bool closing() const { return m_closing; }
    // Writes every byte of `parts`, in order, gathering many parts into one system call. False when
    // the connection failed or stayed full longer than the stall limit.
    bool write(std::span<const std::string_view> parts);
    // The bytes written so far.
    std::size_t written() const { return m_written; }

private:
    int m_fd;
    std::chrono::milliseconds m_stall;
    bool m_closing;
    std::size_t m_written = 0;
};

// A call's answer written whole: the head and the concatenation of `pieces`. False when the
// connection failed.
bool send_answer(SocketWriter& writer, const AnswerHead& head, std::span<const std::string_view> pieces);
bool send_answer(SocketWriter& writer, const AnswerHead& head, const std::string& body);

// An answer sent while its command writes it: the head, `beginning`, then the pieces `rest` gives,
// in chunks, up to the last one. A failure of `rest` (logged, not its text: a failure's sentence may
// quote the user's paths) ends the answer without its last chunk, so that the receiver sees a
// broken answer, never a shorter one that reads as whole. False when it did not end whole.
bool send_streamed_answer(SocketWriter& writer, const AnswerHead& head, std::vector<std::string> beginning,
                          JsonTextRest rest);

} // namespace ostrel
