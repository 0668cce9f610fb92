/*
 * Turns the bytes of one connection into requests, in whatever pieces they arrive. take() is a
 * state machine over m_stage: it gathers a head in m_held, stops at Head until read_body() or
 * skip_body() tells what becomes of the body, then copies or drops that body and answers Request,
 * or looks for the next head after a skip. Bytes beyond the current part stay in m_held, so after
 * read_body(), skip_body() or take_request() the caller goes on with resume() before feeding new
 * bytes. Any refusal goes through bad(), which drops what is held and leaves the reader failed.
 */
#include "shell/http/http_request.hpp"

#include <algorithm>
#include <charconv>
#include <cctype>

#include "util/percent_decode.hpp"
#include "util/text_case.hpp"

namespace ostrel {

namespace {

// Cuts spaces and tabs only, and returns a view into `text`, which must outlive it.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool is_token_char(char c)
{
    // The cast matters: std::isalnum is undefined for a negative char, which a byte above 127 may
    // be.
    return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// A query's name or value: percent escapes and "+" for a space, as forms write them.
std::string query_decoded(std::string_view text)
{
    std::string spaced(text);
    // Done before the percent escapes are decoded, so that "a+b" gives a space while "a%2Bb" keeps
    // its plus.
    std::replace(spaced.begin(), spaced.end(), '+', ' ');
    return percent_decode(spaced);
}

// The whole text must be digits of `base`: "12a", "-1", "0x10" in base 16, an empty text and a
// number too large for size_t all give nullopt.
std::optional<std::size_t> number_of(std::string_view text, int base)
{
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The request line and headers of `head` (without the blank line that ends it); false when they
// are not a request's.
bool parse_head(std::string_view head, HttpRequest& request)
{
    const std::size_t line_end = head.find("\r\n");
    const std::string_view line = head.substr(0, line_end);
    const std::size_t first_space = line.find(' ');
    // Without a first space, npos + 1 wraps to 0 and this search finds nothing either, so the
    // check below refuses the line. Exactly two spaces are accepted.
    const std::size_t second_space = line.find(' ', first_space + 1);
    if (first_space == std::string_view::npos || second_space == std::string_view::npos ||
        line.find(' ', second_space + 1) != std::string_view::npos)
        return false;
    request.method = std::string(line.substr(0, first_space));
    const std::string_view target = line.substr(first_space + 1, second_space - first_space - 1);
    const std::string_view version = line.substr(second_space + 1);
    if (request.method.empty() || !std::all_of(request.method.begin(), request.method.end(), is_token_char) ||
        !target.starts_with('/') || (version != "HTTP/1.1" && version != "HTTP/1.0"))
        return false;
    request.http_1_0 = version == "HTTP/1.0";
    const std::size_t question = target.find('?');
    // The target is split at "?" before it is decoded, so an escaped "%3F" stays part of the path
    // instead of beginning a query.
    request.path = percent_decode(target.substr(0, question));
    if (question != std::string_view::npos) {
        std::string_view rest = target.substr(question + 1);
        while (!rest.empty()) {
            const std::size_t amp = rest.find('&');
            const std::string_view pair = rest.substr(0, amp);
            // Split at "&" and "=" while still encoded, so escaped ones stay inside a name or
            // value. "x=1&&y" gives x with "1" and y with an empty value; the empty pair between
            // them is passed over.
            const std::size_t equals = pair.find('=');
            if (!pair.empty())
                request.query.emplace_back(query_decoded(pair.substr(0, equals)),
                                           equals == std::string_view::npos ? std::string() : query_decoded(pair.substr(equals + 1)));
            rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        }
    }
    std::string_view fields = line_end == std::string_view::npos ? std::string_view() : head.substr(line_end + 2);
    while (!fields.empty()) {
        const std::size_t end = fields.find("\r\n");
        const std::string_view field = fields.substr(0, end);
        fields = end == std::string_view::npos ? std::string_view() : fields.substr(end + 2);
        const std::size_t colon = field.find(':');
        // A name with white space before its colon, or a line folded onto the one before, is refused:
        // two readers could read such a head differently.
        if (colon == 0 || colon == std::string_view::npos ||
            !std::all_of(field.begin(), field.begin() + static_cast<std::ptrdiff_t>(colon), is_token_char))
            return false;
        // Names are lowercased here because the lookups compare exactly. Repeated fields are all
        // kept, in the order they came, which body_framing() needs to see lengths that disagree.
        request.headers.emplace_back(ascii_lowercase(field.substr(0, colon)), std::string(trimmed(field.substr(colon + 1))));
    }
    return true;
}

} // namespace

// The view points into the request's own headers and lasts only while they are unchanged. An empty
// value reads like an absent header; has_header() tells them apart.
std::string_view HttpRequest::header(std::string_view lower_name) const
{
    for (const auto& [name, value] : headers)
        if (name == lower_name)
            return value;
    return {};
}

bool HttpRequest::has_header(std::string_view lower_name) const
{
    return std::any_of(headers.begin(), headers.end(), [&](const auto& field) { return field.first == lower_name; });
}

std::string_view HttpRequest::query_value(std::string_view name) const
{
    for (const auto& [key, value] : query)
        if (key == name)
            return value;
    return {};
}

// Looks for the word anywhere in the value, whatever its case, so "Keep-Alive, Upgrade" keeps an
// HTTP/1.0 connection open.
bool HttpRequest::wants_close() const
{
    const std::string connection = ascii_lowercase(header("connection"));
    if (http_1_0)
        return connection.find("keep-alive") == std::string::npos;
    return connection.find("close") != std::string::npos;
}

std::optional<BodyFraming> body_framing(const HttpRequest& request, std::string* reason)
{
    BodyFraming framing;
    bool has_length = false;
    // Goes through every field instead of asking header(), which would show only the first:
    // lengths "5" and "5" pass, "5" and "6" are refused.
    for (const auto& [name, value] : request.headers) {
        if (name == "transfer-encoding") {
            if (ascii_lowercase(value) != "chunked") {
                *reason = "transfer encoding";
                return std::nullopt;
            }
            framing.kind = BodyFraming::Kind::Chunked;
        } else if (name == "content-length") {
            const auto length = number_of(value, 10);
            if (!length || (has_length && *length != framing.length)) {
                *reason = "content length";
                return std::nullopt;
            }
            has_length = true;
            framing.length = *length;
        }
    }
    // Both given: the chunks hold (a length beside them is what a smuggled request looks like).
    if (framing.kind == BodyFraming::Kind::Chunked && has_length) {
        *reason = "content length beside chunks";
        return std::nullopt;
    }
    // A length of 0 stays Kind::None, so read_body() goes straight to Done instead of waiting for
    // bytes that will not come.
    if (framing.kind != BodyFraming::Kind::Chunked && has_length && framing.length > 0)
        framing.kind = BodyFraming::Kind::Length;
    return framing;
}

RequestReader::Step RequestReader::take(const char* data, std::size_t size)
{
    switch (m_stage) {
    case Stage::Failed:
        return Step::Bad;
    case Stage::Head:
        if (size > 0)
            m_held.append(data, size);
        return read_head();
    // The head is out but the body's fate is not told yet: what arrives is only held, and the
    // stage changes through read_body(), skip_body() or fail().
    case Stage::HeadRead:
        if (size > 0)
            m_held.append(data, size);
        return Step::More;
    // The same request is reported again until take_request() collects it; new bytes belong to the
    // one after it.
    case Stage::Done:
        if (size > 0)
            m_held.append(data, size);
        return Step::Request;
    case Stage::Body:
    case Stage::Skip:
        if (m_framing.kind == BodyFraming::Kind::Chunked) {
            if (size > 0)
                m_held.append(data, size);
            return read_chunked_body();
        }
        // The body's bytes go straight where they stay; only what comes after it is held.
        if (size > 0) {
            // With a length of 10 and 8 bytes received, 5 new bytes split into 2 for the body and
            // 3 held for the next head. A skipped body is counted the same way but not stored.
            const std::size_t taken = std::min(size, m_framing.length - m_body_received);
            if (m_stage == Stage::Body)
                m_request.body.insert(m_request.body.end(), reinterpret_cast<const std::uint8_t*>(data),
                                      reinterpret_cast<const std::uint8_t*>(data) + taken);
            m_body_received += taken;
            m_held.append(data + taken, size - taken);
        }
        return read_length_body();
    }
    return Step::More;
}

RequestReader::Step RequestReader::read_head()
{
    // Empty lines before a request line are allowed (a client may end a body with an extra one).
    std::size_t start = 0;
    while (m_held.compare(start, 2, "\r\n") == 0)
        start += 2;
    if (start > 0) {
        m_held.erase(0, start);
        // The erase moved every byte, so an old scan position would no longer point at the same
        // place.
        m_head_scanned = 0;
    }
    // Looked for from where the last look ended: a head sent a byte at a time is not searched
    // again from its start for every byte.
    const std::size_t end = m_held.find("\r\n\r\n", m_head_scanned);
    if (end == std::string::npos) {
        // The last three bytes are looked at again, since the four-byte end may be cut between two
        // arrivals: after 10 bytes the next look starts at 7.
        m_head_scanned = m_held.size() < 3 ? 0 : m_held.size() - 3;
        return m_held.size() > kMostHeadBytes ? bad(431) : Step::More;
    }
    m_head_scanned = 0;
    // A head that arrives whole in one piece skips the size check above, so its length is checked
    // here too.
    if (end > kMostHeadBytes)
        return bad(431);
    m_request = HttpRequest();
    if (!parse_head(std::string_view(m_held).substr(0, end), m_request))
        return bad(400);
    m_held.erase(0, end + 4);
    // Set before Head is returned, so that the body's first bytes are not searched as another
    // head.
    m_stage = Stage::HeadRead;
    return Step::Head;
}

void RequestReader::read_body(BodyFraming framing, std::size_t most)
{
    m_framing = framing;
    m_most = most;
    m_body_received = 0;
    m_chunked_length = 0;
    m_chunk_left = 0;
    m_in_chunk = false;
    m_stage = framing.kind == BodyFraming::Kind::None ? Stage::Done : Stage::Body;
    // Read into the buffer the call keeps, reserved once for the announced length (refused before
    // this when above the limit).
    if (framing.kind == BodyFraming::Kind::Length)
        m_request.body.reserve(framing.length);
}

void RequestReader::skip_body(std::size_t length)
{
    m_request = HttpRequest();
    // The framing is always Length here, whatever the request announced, so take() counts these
    // bytes off and does not parse them as chunks.
    m_framing = BodyFraming{BodyFraming::Kind::Length, length};
    m_most = length;
    m_body_received = 0;
    m_stage = length > 0 ? Stage::Skip : Stage::Head;
}

void RequestReader::fail(int status) { bad(status); }

HttpRequest RequestReader::take_request()
{
    // m_held is left alone: it may already hold the next request's beginning, which resume() then
    // reads.
    HttpRequest request = std::move(m_request);
    m_request = HttpRequest();
    m_stage = Stage::Head;
    m_body_received = 0;
    return request;
}

RequestReader::Step RequestReader::read_length_body()
{
    if (m_stage == Stage::Done)
        return Step::Request;
    if (m_stage == Stage::Skip && m_body_received == m_framing.length) {
        // Read off: the next head may be held already.
        m_stage = Stage::Head;
        return read_head();
    }
    if (m_body_received < m_framing.length && !m_held.empty()) {
        // Bytes held from before the body was let in (they came with the head).
        std::string held = std::move(m_held);
        m_held.clear();
        return take(held.data(), held.size());
    }
    if (m_body_received < m_framing.length)
        return Step::More;
    m_stage = Stage::Done;
    return Step::Request;
}

RequestReader::Step RequestReader::read_chunked_body()
{
    // Everything before `at` has been used. It is erased once, on the way out, rather than after
    // each chunk, and an unfinished size line stays held to be read again whole.
    std::size_t at = 0;
    const auto finish = [&](Step step) {
        m_held.erase(0, at);
        return step;
    };
    for (;;) {
        if (m_in_chunk) {
            const std::size_t taken = std::min(m_chunk_left, m_held.size() - at);
            if (m_stage == Stage::Body)
                m_request.body.insert(m_request.body.end(), reinterpret_cast<const std::uint8_t*>(m_held.data() + at),
                                      reinterpret_cast<const std::uint8_t*>(m_held.data() + at + taken));
            at += taken;
            m_chunk_left -= taken;
            m_body_received += taken;
            // m_in_chunk stays set until both bytes of the closing line end are there; the next
            // call then takes 0 bytes of data and comes back to this check.
            if (m_chunk_left > 0 || m_held.size() - at < 2)
                return finish(Step::More);
            if (m_held.compare(at, 2, "\r\n") != 0)
                return bad(400);
            at += 2;
            m_in_chunk = false;
            continue;
        }
        const std::size_t line_end = m_held.find("\r\n", at);
        if (line_end == std::string::npos)
            return m_held.size() - at > 1024 ? bad(400) : finish(Step::More);
        std::string_view line = std::string_view(m_held).substr(at, line_end - at);
        line = line.substr(0, line.find(';')); // chunk extensions mean nothing here
        const auto size = number_of(trimmed(line), 16);
        if (!size)
            return bad(400);
        // `at` still points to this size line, so while the trailer is incomplete the next call
        // reads the zero again. For "0\r\n\r\n" the search starts at the line's own end and
        // matches at once.
        if (*size == 0) {
            // The last chunk; trailer fields, if any, are read off up to the blank line.
            const std::size_t end = m_held.find("\r\n\r\n", line_end);
            if (end == std::string::npos)
                return m_held.size() - line_end > 1024 ? bad(400) : finish(Step::More);
            at = end + 4;
            m_stage = Stage::Done;
            return finish(Step::Request);
        }
        // Checked on the announced size, before any of the chunk is stored. With a limit of 100
        // and 80 announced, a chunk of 30 is refused because 20 are left; subtracting instead of
        // adding keeps a huge size from overflowing the sum.
        if (*size > m_most - std::min(m_most, m_chunked_length))
            return bad(413);
        m_chunked_length += *size;
        m_chunk_left = *size;
        m_in_chunk = true;
        at = line_end + 2;
    }
}

RequestReader::Step RequestReader::bad(int status)
{
    m_bad_status = status;
    // What follows an unreadable request has no known boundary, so none of it is kept as a next
    // head. Later calls of take() answer Bad without storing their bytes.
    m_held.clear();
    m_stage = Stage::Failed;
    return Step::Bad;
}

} // namespace ostrel
