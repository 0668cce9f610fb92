/*
 * Reads a model file's header through growing ranged requests. fetch_remote_gguf_header checks the
 * reference, builds the client and the authorization once, and then loops: fetch_prefix gets the
 * window and the parser either finishes, rejects the bytes or says how many it needs. Each round
 * parses a fresh prefix from byte 0, so nothing is carried over but the window's length.
 */
#include "hub/remote_gguf_header.hpp"

#include <algorithm>

#include "hub/hf_token.hpp"
#include "hub/hub_refusal.hpp"
#include "hub/hub_clients.hpp"
#include "hub/hub_reference.hpp"
#include "util/log.hpp"

namespace ostrel::hub {

namespace {

// Applies to each read, so a slow transfer may take longer in all.
constexpr auto kPieceWait = std::chrono::seconds(60);

// One request for the first `length` bytes; the bytes received, at most `length` of them.
Result<std::string> fetch_prefix(const net::HttpClient& client, const HubSite& site, const std::string& url,
                                 std::string_view asked,
                                 const std::optional<net::HttpHeader>& authorization, std::uint64_t length,
                                 std::stop_token stop)
{
    // The range's end is inclusive: a length of 2097152 asks for "bytes=0-2097151". The length
    // must be at least 1, or the subtraction wraps.
    net::HttpRequest request{"GET", url, {{"Range", str_cat("bytes=0-", length - 1)}}, {}};
    if (authorization)
        request.headers.push_back(*authorization);
    auto reply = client.open(request, std::move(stop));
    if (!reply) {
        log::get("ostrel_lib::hub")->warn("[hub] requesting GGUF header from {}: {}", url, reply.error().message);
        return fail("requesting GGUF header from ", url);
    }
    // Any 2xx is accepted, as a server may answer 206 with the range or 200 with the whole file.
    if (reply->status() < 200 || reply->status() > 299)
        return fail(hub_refusal_text(site.host, asked, read_hub_answer(*reply)));

    std::string prefix;
    // Reserves no more than the first window; a larger prefix grows as its bytes arrive.
    prefix.reserve(static_cast<std::size_t>(std::min(length, models::kGgufFirstWindow)));
    while (prefix.size() < length) {
        auto piece = reply->read(kPieceWait);
        if (!piece) {
            log::get("ostrel_lib::hub")->warn("[hub] reading GGUF header body: {}", piece.error().message);
            return fail("reading GGUF header body");
        }
        if (piece->kind == net::BodyPiece::Kind::End)
            break;
        prefix += piece->bytes;
    }
    // The last piece can run past the window. The cut keeps the caller's comparison of size and
    // length meaningful.
    if (prefix.size() > length)
        prefix.resize(static_cast<std::size_t>(length));
    reply->stop(); // the rest of a whole-file answer is not wanted
    return prefix;
}

} // namespace

Result<models::GgufHeaderInfo> fetch_remote_gguf_header(const HubSite& site, const std::string& repo,
                                                        const std::string& revision, const std::string& file,
                                                        const std::optional<std::string>& token, std::stop_token stop)
{
    // Comes first because the three texts go into the address unescaped.
    OSTREL_TRY_VOID(check_hub_reference(repo, revision, file));
    auto client = build_header_client(site);
    if (!client)
        return fail("building GGUF header client");
    auto authorization = OSTREL_TRY(bearer_header(token));
    const auto url = site.url(str_cat("/", repo, "/resolve/", revision, "/", file));
    const std::string asked = str_cat("the GGUF header of ", file, " in ", repo);

    std::uint64_t length = models::kGgufFirstWindow;
    while (true) {
        // Tested before the request, so a window of exactly the maximum is still fetched and only
        // a larger one is refused.
        if (length > models::kGgufMaxWindow)
            return fail("GGUF metadata exceeds ", models::kGgufMaxWindow >> 20,
                        " MiB without completing — refusing to download the whole file to read its header");
        auto prefix = OSTREL_TRY(fetch_prefix(*client, site, url, asked, authorization, length, stop));
        auto parsed = models::parse_gguf_header(prefix);
        if (auto* header = std::get_if<models::GgufHeaderInfo>(&parsed))
            return std::move(*header);
        if (auto* error = std::get_if<Error>(&parsed))
            return fail("invalid GGUF header for ", file, ": ", error->message());
        const auto needed = std::get<models::GgufNeedsMore>(parsed).bytes;
        // Fewer bytes than asked for means the file has ended, so a larger window would bring
        // nothing new.
        if (prefix.size() < length)
            return fail("GGUF header for ", file, " is incomplete: needs ", needed, " bytes but the file provided only ",
                        prefix.size());
        // Grows in every round, so the loop ends. From 2 MiB, a parser that needs 3 MiB gets a
        // window of 4, and one that needs 10 gets 10.
        length = std::max(length + models::kGgufFirstWindow, needed);
    }
}

} // namespace ostrel::hub
