#include "shell/http/bridge_body.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <string_view>

#include "shell/memory_release.hpp"
#include "util/log.hpp"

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

// An answer sent while it is written, in chunks it frames itself: the library's own chunked
// writing copied every chunk three times, into strings allocated for that chunk alone, on the
// connection's one thread. Here each chunk is gathered, framed and written from one buffer that
// lives as long as the answer.
struct StreamBeingSent {
    // Room before a chunk's bytes for its size line (hexadecimal digits and CRLF).
    static constexpr std::size_t kSizeLineRoom = 2 * sizeof(std::size_t) + 2;

    std::vector<std::string> pieces;
    std::size_t next_idx = 0; // the first piece not yet wholly sent
    std::size_t piece_at = 0; // the bytes of that piece already sent
    JsonTextRest rest;        // empty once the text is complete
    std::string framed;       // the chunk being written: room, size line, bytes, CRLF
    std::size_t sent_bytes = 0;

    // Writes the next chunk: the pieces at hand, asking for the rest once they are all sent, up to
    // kGatheredWriteBytes of the body (a piece may be split between chunks); after the body's last
    // bytes, its last chunk (of size 0) in the same write, and the body ends. False when a write or
    // the rest failed: the library then closes the connection without the body's end.
    bool write_next(httplib::DataSink& sink)
    {
        if (framed.capacity() < kSizeLineRoom + kGatheredWriteBytes)
            framed.reserve(kSizeLineRoom + kGatheredWriteBytes + 8);
        framed.assign(kSizeLineRoom, '\0');
        for (std::size_t gathered = 0; gathered < kGatheredWriteBytes;) {
            if (next_idx == pieces.size()) {
                // With a fair amount at hand, that goes out before more is written.
                if (!rest || gathered >= kGatheredWriteBytes / 4)
                    break;
                auto written = rest();
                if (!written) {
                    // Not its text: a failure's sentence may quote the user's paths.
                    log::get("ostrel_lib::shell::bridge")->warn("an answer sent while it was written ended unfinished");
                    return false;
                }
                if (written->empty())
                    rest = nullptr;
                pieces = std::move(*written);
                next_idx = 0;
                piece_at = 0;
                continue;
            }
            std::string& piece = pieces[next_idx];
            const std::size_t taken = std::min(kGatheredWriteBytes - gathered, piece.size() - piece_at);
            framed.append(piece, piece_at, taken);
            gathered += taken;
            piece_at += taken;
            if (piece_at == piece.size()) {
                piece = std::string(); // sent: it goes now, not with the answer
                ++next_idx;
                piece_at = 0;
            }
        }
        const std::size_t bytes = framed.size() - kSizeLineRoom;
        std::size_t start = kSizeLineRoom;
        if (bytes > 0) {
            char size_line[kSizeLineRoom];
            char* end = std::to_chars(size_line, size_line + sizeof size_line - 2, bytes, 16).ptr;
            *end++ = '\r';
            *end++ = '\n';
            start = kSizeLineRoom - static_cast<std::size_t>(end - size_line);
            std::memcpy(framed.data() + start, size_line, static_cast<std::size_t>(end - size_line));
            framed += "\r\n";
        }
        const bool last = !rest && next_idx == pieces.size();
        if (last)
            framed += "0\r\n\r\n";
        if (framed.size() > start && !sink.write(framed.data() + start, framed.size() - start))
            return false;
        sent_bytes += bytes;
        if (last)
            sink.done();
        return true;
    }
};

} // namespace

void set_streamed_body(httplib::Response& res, std::vector<std::string> beginning, JsonTextRest rest,
                       const std::string& content_type, BodySent sent)
{
    auto being_sent = std::make_shared<StreamBeingSent>();
    being_sent->pieces = std::move(beginning);
    being_sent->rest = std::move(rest);
    // Its size is known only once it was sent: the memory it took is told of then.
    httplib::ContentProviderResourceReleaser released = [being_sent, sent = std::move(sent)](bool) {
        note_work(being_sent->sent_bytes);
        if (sent)
            sent();
    };
    // Given to the library as a body of unknown length, which it writes as it is given: the chunks
    // are framed above, and the header says so.
    res.set_header("Transfer-Encoding", "chunked");
    res.set_content_provider(
        content_type + "; charset=utf-8",
        [being_sent](size_t, httplib::DataSink& sink) { return being_sent->write_next(sink); }, std::move(released));
}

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
