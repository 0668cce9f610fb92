#include "shell/http/bridge_body.hpp"

#include <algorithm>
#include <memory>
#include <string_view>

namespace ostrel {

namespace {

// Small pieces are gathered into one write of up to this size: every write of the library waits
// for the socket to take more and is sent at once (no Nagle's algorithm on the bridge), so an
// answer of thousands of pieces of a few hundred bytes each, written one by one, went out at tens
// of MB a second.
constexpr std::size_t kGatheredWriteBytes = std::size_t{256} * 1024;

// The pieces of a body being sent, and the piece the last write came from. The library asks for
// the body from an offset, write after write; the offset only grows, except for a range request,
// which may start again from an earlier one.
struct PiecesBeingSent {
    std::vector<std::string> pieces;
    std::size_t piece_idx = 0;
    std::size_t piece_start = 0; // the body's offset of the piece's first byte
    std::string gathered;        // the bytes of small pieces, written as one

    // Writes the body's bytes from `offset` on (at most `length`): the rest of the piece that holds
    // it when that is large, else it and the small pieces after it, together.
    bool write_from(std::size_t offset, std::size_t length, httplib::DataSink& sink)
    {
        if (offset < piece_start) {
            piece_idx = 0;
            piece_start = 0;
        }
        while (piece_idx < pieces.size() && offset >= piece_start + pieces[piece_idx].size()) {
            piece_start += pieces[piece_idx].size();
            ++piece_idx;
        }
        if (piece_idx == pieces.size())
            return false; // not reached: the library asks only for offsets within the length it was given
        const std::string_view rest = std::string_view(pieces[piece_idx]).substr(offset - piece_start);
        if (rest.size() >= kGatheredWriteBytes / 4 || rest.size() >= length)
            return sink.write(rest.data(), std::min(length, rest.size()));
        gathered.assign(rest);
        for (std::size_t next_idx = piece_idx + 1; next_idx < pieces.size(); ++next_idx) {
            const std::string& next = pieces[next_idx];
            if (gathered.size() + next.size() > std::min(length, kGatheredWriteBytes))
                break;
            gathered += next;
        }
        return sink.write(gathered.data(), gathered.size());
    }
};

} // namespace

void set_body_as_is(httplib::Response& res, std::string body, const std::string& content_type, BodySent sent)
{
    std::vector<std::string> pieces;
    pieces.push_back(std::move(body));
    set_body_as_is(res, std::move(pieces), content_type, std::move(sent));
}

void set_body_as_is(httplib::Response& res, std::vector<std::string> pieces, const std::string& content_type,
                    BodySent sent)
{
    std::size_t length = 0;
    for (const std::string& piece : pieces)
        length += piece.size();
    // An empty body is never compressed, and a provider of length 0 would be read as one of unknown
    // length (sent until the connection closes). It is written with the headers, whatever comes.
    if (length == 0) {
        res.set_content(std::string(), content_type);
        if (sent)
            sent();
        return;
    }
    auto being_sent = std::make_shared<PiecesBeingSent>();
    being_sent->pieces = std::move(pieces);
    // The library lets the provider go once the answer was written or given up.
    httplib::ContentProviderResourceReleaser released;
    if (sent)
        released = [sent = std::move(sent)](bool) { sent(); };
    res.set_content_provider(
        length, content_type,
        [being_sent](size_t offset, size_t length, httplib::DataSink& sink) {
            return being_sent->write_from(offset, length, sink);
        },
        std::move(released));
}

void set_body_as_is(httplib::Response& res, std::vector<std::uint8_t> bytes, BodySent sent)
{
    const std::string content_type = "application/octet-stream";
    if (bytes.empty()) {
        res.set_content(std::string(), content_type);
        if (sent)
            sent();
        return;
    }
    auto being_sent = std::make_shared<std::vector<std::uint8_t>>(std::move(bytes));
    httplib::ContentProviderResourceReleaser released;
    if (sent)
        released = [sent = std::move(sent)](bool) { sent(); };
    res.set_content_provider(
        being_sent->size(), content_type,
        [being_sent](size_t offset, size_t length, httplib::DataSink& sink) {
            if (offset >= being_sent->size())
                return false;
            const auto* from = reinterpret_cast<const char*>(being_sent->data()) + offset;
            return sink.write(from, std::min(length, being_sent->size() - offset));
        },
        std::move(released));
}

} // namespace ostrel
