/*
 * Builds HTTP/1.1 answers and sends them through a SocketWriter, either whole with a
 * Content-Length or in chunks while the body is still being made. Both ways put the head and the
 * body's pieces into one list of views, so nothing is joined or copied before the system call. The
 * writer carries on after partial sends and gives up when the socket stalls or fails. A false
 * result can come after some bytes have gone out, so the same connection can't then take a fresh
 * answer.
 */
#include "shell/http/http_answer.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "util/log.hpp"
#include "util/str_cat.hpp"

namespace ostrel {

namespace {

// The most parts one system call takes (the system's IOV_MAX is 1024).
constexpr std::size_t kPartsPerWrite = 512;

// True only when the socket can take bytes: a timeout, a poll error, or a hang-up reported without
// POLLOUT all give false.
bool wait_writable(int fd, std::chrono::milliseconds limit)
{
    pollfd entry{fd, POLLOUT, 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, static_cast<int>(limit.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0 && (entry.revents & POLLOUT) != 0;
    }
}

std::string chunk_size_line(std::size_t size)
{
    // Two hex digits for each byte of a size_t, so to_chars can't run out of room; it writes no
    // terminator, hence the explicit length. A size of 300 gives "12c" and the line's end.
    char digits[2 * sizeof(std::size_t)];
    const char* end = std::to_chars(digits, digits + sizeof digits, size, 16).ptr;
    return str_cat(std::string_view(digits, static_cast<std::size_t>(end - digits)), "\r\n");
}

} // namespace

std::string_view reason_phrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Unknown";
    }
}

// Without a length the body is announced as chunked, and the caller must then frame it that way.
std::string answer_head_text(const AnswerHead& head, std::optional<std::size_t> length)
{
    std::string text = str_cat("HTTP/1.1 ", head.status, " ", reason_phrase(head.status), "\r\n");
    if (!head.content_type.empty())
        text += str_cat("Content-Type: ", head.content_type, "\r\n");
    if (length)
        text += str_cat("Content-Length: ", *length, "\r\n");
    else
        text += "Transfer-Encoding: chunked\r\n";
    for (const auto& [name, value] : head.headers)
        text += str_cat(name, ": ", value, "\r\n");
    // The 5 matches kIdleTime in connection_loop.hpp, but nothing ties them together: change both
    // or neither.
    text += head.close ? "Connection: close\r\n\r\n" : "Keep-Alive: timeout=5\r\n\r\n";
    return text;
}

// The stall limit applies to each wait, not to the whole write, so a slow client that keeps
// reading may take longer.
bool SocketWriter::write(std::span<const std::string_view> parts)
{
    std::size_t part_idx = 0;
    std::size_t part_at = 0; // bytes of parts[part_idx] already written
    for (;;) {
        // Passes over finished and empty parts, so the vectors built below hold at least one byte
        // to send.
        while (part_idx < parts.size() && parts[part_idx].size() == part_at) {
            ++part_idx;
            part_at = 0;
        }
        if (part_idx == parts.size())
            return true;
        iovec vectors[kPartsPerWrite];
        std::size_t count = 0;
        for (std::size_t next_idx = part_idx; next_idx < parts.size() && count < kPartsPerWrite; ++next_idx) {
            const std::size_t skip = next_idx == part_idx ? part_at : 0;
            if (parts[next_idx].size() > skip)
                vectors[count++] = {const_cast<char*>(parts[next_idx].data() + skip), parts[next_idx].size() - skip};
        }
        msghdr message{};
        message.msg_iov = vectors;
        message.msg_iovlen = count;
        // A closed peer gives an error here instead of a SIGPIPE, and a full socket buffer returns
        // at once, so that all waiting happens in wait_writable under m_stall.
        const ssize_t sent = ::sendmsg(m_fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            if ((errno != EAGAIN && errno != EWOULDBLOCK) || !wait_writable(m_fd, m_stall))
                return false;
            continue;
        }
        m_written += static_cast<std::size_t>(sent);
        // Moves the position past what was sent. With parts of 10, 0 and 5 bytes and 12 sent, it
        // ends at the third part with part_at 2, and the next call sends the last 3.
        for (std::size_t left = static_cast<std::size_t>(sent); left > 0;) {
            const std::size_t rest = parts[part_idx].size() - part_at;
            if (left < rest) {
                part_at += left;
                break;
            }
            left -= rest;
            ++part_idx;
            part_at = 0;
        }
    }
}

bool send_answer(SocketWriter& writer, const AnswerHead& head, std::span<const std::string_view> pieces)
{
    std::size_t length = 0;
    for (std::string_view piece : pieces)
        length += piece.size();
    AnswerHead closing_head = head;
    // Either side can ask for the close; the head must announce it before the body goes out.
    closing_head.close = head.close || writer.closing();
    const std::string head_text = answer_head_text(closing_head, length);
    std::vector<std::string_view> parts;
    parts.reserve(pieces.size() + 1);
    parts.push_back(head_text);
    parts.insert(parts.end(), pieces.begin(), pieces.end());
    return writer.write(parts);
}

bool send_answer(SocketWriter& writer, const AnswerHead& head, const std::string& body)
{
    const std::string_view piece = body;
    return send_answer(writer, head, std::span<const std::string_view>(&piece, 1));
}

// An empty `rest` means `beginning` is the whole body; it still goes out chunked, with the ending
// in the same write.
bool send_streamed_answer(SocketWriter& writer, const AnswerHead& head, std::vector<std::string> beginning,
                          JsonTextRest rest)
{
    AnswerHead closing_head = head;
    closing_head.close = head.close || writer.closing();
    const std::string head_text = answer_head_text(closing_head, std::nullopt);
    bool head_sent = false;
    std::vector<std::string> pieces = std::move(beginning);
    for (;;) {
        // Each batch of pieces the command wrote is one chunk: its size line, the pieces as they
        // are, and the line's end; the rest is asked for once they are out, so that the command
        // writes while the client reads.
        const bool last = !rest;
        std::size_t size = 0;
        for (const std::string& piece : pieces)
            size += piece.size();
        const std::string size_line = chunk_size_line(size);
        std::vector<std::string_view> parts;
        parts.reserve(pieces.size() + 4);
        if (!head_sent)
            parts.push_back(head_text);
        // A chunk of size zero would end the body, so a batch without bytes sends none.
        if (size > 0) {
            parts.push_back(size_line);
            parts.insert(parts.end(), pieces.begin(), pieces.end());
            parts.push_back("\r\n");
        }
        if (last)
            parts.push_back("0\r\n\r\n");
        if (!writer.write(parts))
            return false;
        head_sent = true;
        if (last)
            return true;
        // The head is out by now, so a failure can't become an error status; leaving out the final
        // zero chunk is what shows the client that the body is incomplete.
        auto written = rest();
        if (!written) {
            log::get("ostrel_lib::shell::bridge")->warn("an answer sent while it was written ended unfinished");
            return false;
        }
        // No pieces means the end: the next round sends only the final chunk. A batch of empty
        // strings doesn't count as the end, and `rest` is asked again.
        if (written->empty())
            rest = nullptr;
        pieces = std::move(*written);
    }
}

} // namespace ostrel
