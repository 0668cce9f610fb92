// The reply of a request as a stream: its status and headers, then its body read piece by piece
// (or whole, within the client's limit), the transfer driven as the reader asks for more.

#include "net/body_text.hpp"
#include "net/http_client.hpp"
#include "net/http_exchange.hpp"
#include "net/http_status.hpp"
#include "net/request_checks.hpp"
#include "util/str_cat.hpp"

namespace ostrel::net {

HttpStream::HttpStream(std::unique_ptr<State> state) : m_state(std::move(state)) {}
HttpStream::HttpStream(HttpStream&&) noexcept = default;
HttpStream& HttpStream::operator=(HttpStream&&) noexcept = default;
HttpStream::~HttpStream() = default;

int HttpStream::status() const { return m_state->exchange ? m_state->exchange->status : 0; }

std::string HttpStream::status_text() const { return net::status_text(status()); }

const std::vector<HttpHeader>& HttpStream::headers() const
{
    static const std::vector<HttpHeader> kNone;
    return m_state->exchange ? m_state->exchange->headers : kNone;
}

std::optional<std::string_view> HttpStream::header(std::string_view name) const
{
    for (const auto& header : headers())
        if (same_header_name(header.name, name))
            return std::string_view(header.value);
    return std::nullopt;
}

std::optional<std::uint64_t> HttpStream::content_length() const
{
    const auto text = header("Content-Length");
    if (!text || text->empty() || text->size() > 19)
        return std::nullopt;
    std::uint64_t length = 0;
    for (char c : *text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        length = length * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return length;
}

const std::string& HttpStream::url() const { return m_state->url; }

void HttpStream::stop() { m_state->exchange.reset(); }

HttpResult<BodyPiece> HttpStream::read(std::chrono::milliseconds wait)
{
    Exchange* exchange = m_state->exchange.get();
    if (!exchange)
        return BodyPiece{BodyPiece::Kind::End, {}};
    auto take = [&] {
        BodyPiece piece{BodyPiece::Kind::Data, std::move(exchange->pending)};
        exchange->pending.clear();
        if (exchange->paused) {
            exchange->paused = false;
            curl::easy_pause(exchange->easy.get(), CURLPAUSE_CONT); // may refill `pending` at once
        }
        return piece;
    };
    if (!exchange->pending.empty())
        return take();
    if (!exchange->done) {
        const auto end = pump(*exchange, m_state->stop, std::chrono::steady_clock::now() + wait,
                              [&] { return !exchange->pending.empty(); });
        if (end == PumpEnd::Stopped) {
            m_state->exchange.reset();
            return tl::unexpected(stopped_failure(m_state->url));
        }
        if (!exchange->pending.empty())
            return take();
        if (end == PumpEnd::WaitOver)
            return BodyPiece{BodyPiece::Kind::Idle, {}};
    }
    if (exchange->result != CURLE_OK) {
        auto failed = transfer_failure(*exchange, m_state->options);
        m_state->exchange.reset();
        return tl::unexpected(std::move(failed));
    }
    return BodyPiece{BodyPiece::Kind::End, {}};
}

HttpResult<std::string> HttpStream::read_all()
{
    std::string body;
    const std::size_t limit = m_state->options.max_response_bytes;
    while (true) {
        auto piece = read(std::chrono::seconds(1));
        if (!piece)
            return tl::unexpected(std::move(piece).error());
        if (piece->kind == BodyPiece::Kind::End)
            return body;
        if (body.size() + piece->bytes.size() > limit) {
            stop();
            return tl::unexpected(http_failure(HttpFailureKind::TooLarge,
                                               str_cat("The reply from ", m_state->url, " is larger than ", limit, " bytes.")));
        }
        body += piece->bytes;
    }
}

HttpResult<std::string> HttpStream::read_text()
{
    auto body = read_all();
    if (!body)
        return body;
    return decode_body_text(*body, header("Content-Type"));
}

} // namespace ostrel::net
