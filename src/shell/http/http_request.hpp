#pragma once

// A request of the bridge as it is read off its connection: the head (request line and headers)
// parsed once it is whole, then the body, by its announced length or in chunks, read straight into
// the buffer the call keeps.
//
// RequestReader takes the bytes of one connection as they arrive and says what it has: more to
// wait for, a head (which the bridge checks before it lets any body in), a whole request, or a
// request it cannot read. Bytes past the end of a request are the next one's beginning and stay for
// it; a browser never sends a second request before the first one's answer, but a client may.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/invocation.hpp"

namespace ostrel {

// The most a head may take: a browser's are a few hundred bytes; past this the request is refused
// with 431 and the connection closed.
inline constexpr std::size_t kMostHeadBytes = 32 * 1024;

struct HttpRequest {
    std::string method;
    std::string path; // percent-decoded, without the query
    std::vector<std::pair<std::string, std::string>> query; // decoded names and values
    std::vector<std::pair<std::string, std::string>> headers; // names in lower case, values trimmed
    bool http_1_0 = false;
    RawBytes body;

    // The first value of the header `lower_name` (given in lower case); empty when absent.
    std::string_view header(std::string_view lower_name) const;
    bool has_header(std::string_view lower_name) const;
    // The first value of the query parameter `name`; empty when absent.
    std::string_view query_value(std::string_view name) const;
    // Whether the client asked to close the connection after this answer (HTTP/1.0 unless it asked
    // to keep it, or "Connection: close").
    bool wants_close() const;
};

// How a body comes: none, of an announced length, or in chunks.
struct BodyFraming {
    enum class Kind { None, Length, Chunked };
    Kind kind = Kind::None;
    std::size_t length = 0;
};

// The body's framing of `request`, or the reason it cannot be read (a length that is not a number,
// two different lengths, an encoding other than chunked).
std::optional<BodyFraming> body_framing(const HttpRequest& request, std::string* reason);

class RequestReader {
public:
    enum class Step {
        More,    // nothing new to decide: read on
        Head,    // the head is whole (head()); call read_body() or skip_body() to go on
        Request, // the request is whole (take())
        Bad,     // the request cannot be read: answer bad_status() and close
    };

    // Takes `size` more bytes of the connection. After Head, the bytes past the head wait until
    // the body's fate is told; after Request, those past the body wait for the next request.
    Step take(const char* data, std::size_t size);
    // Goes on with what is already held (after read_body, skip_body or take()).
    Step resume() { return take(nullptr, 0); }

    // The head, once take() answered Head (and until take() hands the request over).
    HttpRequest& head() { return m_request; }
    // Reads the body into the request, of `framing` (from body_framing), refused past `most` bytes.
    void read_body(BodyFraming framing, std::size_t most);
    // Reads the body of `length` bytes off and drops it (a request answered without its body), then
    // goes on with the next head; the request itself is dropped.
    void skip_body(std::size_t length);
    // The request cannot be read on (its framing is refused): the next step is Bad with `status`.
    void fail(int status);
    // The whole request; the reader waits for the next one's head.
    HttpRequest take_request();

    // Whether any byte of the next head has arrived, and whether its request line is whole.
    bool head_begun() const { return m_stage == Stage::Head && !m_held.empty(); }
    bool request_line_read() const { return m_stage == Stage::Head && m_held.find("\r\n") != std::string::npos; }
    bool reading_body() const { return m_stage == Stage::Body || m_stage == Stage::Skip; }
    // The body's bytes received so far (its rate is watched).
    std::size_t body_received() const { return m_body_received; }
    // The status a Bad step answers: 400, 413 (a body past its limit) or 431 (a head too large).
    int bad_status() const { return m_bad_status; }

private:
    enum class Stage { Head, HeadRead, Body, Skip, Done, Failed };
    Step read_head();
    Step read_length_body();
    Step read_chunked_body();
    Step bad(int status);

    Stage m_stage = Stage::Head;
    std::string m_held; // received bytes not yet taken into a head or a body
    HttpRequest m_request;
    BodyFraming m_framing;
    std::size_t m_most = 0;
    std::size_t m_body_received = 0;
    std::size_t m_head_scanned = 0;   // where the look for the head's end goes on
    std::size_t m_chunked_length = 0; // the sizes of the chunks announced so far
    std::size_t m_chunk_left = 0; // bytes left in the chunk being read
    bool m_in_chunk = false;
    int m_bad_status = 400;
};

} // namespace ostrel
