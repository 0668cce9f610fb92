/*
 * Downloads one document in two stages: request_document walks the redirects until a reply is
 * accepted, then fetch_deeplink_import makes a folder and stream_body copies the body into a file
 * there. Nothing is written to disk before the first stage succeeds. The network rules come in
 * through FetchPolicy, whose resolver and address check run again on each hop. Failures travel up
 * as a FetchFailure, and the folder is removed in one place when writing the file fails.
 */
#include "deeplink/import_fetch.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <system_error>

#include "deeplink/https_url.hpp"
#include "deeplink/import_names.hpp"
#include "net/http_client.hpp"
#include "net/product_user_agent.hpp"
#include "util/fd_write.hpp"
#include "util/log.hpp"
#include "util/os_error.hpp"
#include "util/text.hpp"
#include "util/unique_fd.hpp"
#include "util/uuid.hpp"

namespace ostrel::deeplink {

namespace {

FetchFailure failure(std::string message, std::string cause = {})
{
    return FetchFailure{std::move(message), std::move(cause)};
}

// A header value made only of horizontal tabs and visible ASCII with spaces; none otherwise.
std::optional<std::string> plain_header(const std::optional<std::string_view>& value)
{
    if (!value)
        return std::nullopt;
    for (char c : *value) {
        const auto byte = static_cast<unsigned char>(c);
        // The cast to unsigned char matters: where char is signed, bytes from 0x80 up would be
        // negative.
        if (byte != '\t' && (byte < 0x20 || byte > 0x7E))
            return std::nullopt;
    }
    return std::string(*value);
}

// 12 hexadecimal digits of a new random UUID (its first 12, all random).
std::string random_folder_name()
{
    std::string digits;
    for (char c : new_uuid_v4())
        if (c != '-' && digits.size() < 12)
            digits += c;
    return "imp_" + digits;
}

// The root as this user's private folder: made 0700 when missing; refused when it is a link, not a
// folder, or another user's.
Result<void> ensure_private_root(const std::filesystem::path& root)
{
    // An existing entry is not an error yet; the checks below decide whether it can be used.
    if (::mkdir(root.c_str(), 0700) != 0 && errno != EEXIST)
        return fail(os_error_text(errno));
    struct stat info {};
    // lstat describes a link itself, so a link to a folder fails the S_ISDIR test instead of
    // passing as its target.
    if (::lstat(root.c_str(), &info) != 0)
        return fail(os_error_text(errno));
    if (!S_ISDIR(info.st_mode))
        return fail(display_path(root), " is not a folder");
    if (info.st_uid != ::geteuid())
        return fail(display_path(root), " belongs to another user");
    // The mask picks the group and other bits: 0755 leaves 0055 and is tightened to 0700, while
    // 0700 leaves 0 and needs no chmod.
    if ((info.st_mode & 0077) != 0 && ::chmod(root.c_str(), 0700) != 0)
        return fail(os_error_text(errno));
    return ok();
}

// What the hop loop hands over: a stream whose body is still unread, the address of the last hop
// rather than the one first asked for, and the extension chosen for the file.
struct AcceptedReply {
    net::HttpStream stream;
    HttpsUrl url;
    std::string extension;
};

FetchResult<net::HttpClient> hop_client(const ImportHost& target, const std::vector<IpAddress>& addresses,
                                        const FetchPolicy& policy)
{
    net::HttpClientOptions options;
    options.total_timeout = policy.request_timeout;
    options.connect_timeout = policy.connect_timeout;
    options.user_agent = std::string(net::kProductUserAgent);
    options.https_only = true;
    options.direct = true;
    options.extra_ca_file = policy.extra_ca_file;
    // With no automatic follows a 3xx comes back to request_document, which checks the new address
    // before anything connects to it.
    options.redirects.max_follows = 0;
    options.max_response_bytes = kMaxImportBytes;
    // The client gets the addresses that were just checked. If it looked the name up again, the
    // answer could differ from the one that passed.
    net::HttpClientOptions::PinnedHost pinned;
    pinned.host = target.host;
    pinned.port = target.port;
    for (const auto& address : addresses)
        pinned.addresses.push_back(address.text());
    options.pinned = std::move(pinned);
    auto client = net::HttpClient::create(std::move(options));
    if (!client)
        return tl::unexpected(failure("Building download client", client.error().message()));
    return std::move(*client);
}

// The hop loop: checks, resolution, one pinned request per hop, redirects by hand.
FetchResult<AcceptedReply> request_document(HttpsUrl current, const FetchPolicy& policy, std::stop_token stop)
{
    for (int hop = 0;; ++hop) {
        // Hop 0 is the first request and hops 1 to 5 are the redirects, so at most six requests
        // are sent; a fifth redirect is followed, a sixth ends here.
        if (hop > kMaxImportRedirects)
            return tl::unexpected(failure("Too many redirects"));
        // Runs for redirect targets too, since a redirect may change the scheme, the host or the
        // port.
        auto target = check_import_url(current);
        if (!target)
            return tl::unexpected(failure(target.error().message()));

        auto addresses = policy.resolve(target->host, target->port);
        if (!addresses)
            return tl::unexpected(failure("Could not resolve host " + target->host, addresses.error().message()));
        if (addresses->empty())
            return tl::unexpected(failure("Could not resolve host " + target->host));
        // One blocked address refuses the whole host, even beside public ones, because the client
        // is pinned to the full list and could connect to any of them.
        for (const auto& address : *addresses)
            if (policy.is_blocked(target->host, address))
                return tl::unexpected(failure("Import blocked: " + target->host + " resolves to a private or local address"));

        auto client = hop_client(*target, *addresses, policy);
        if (!client)
            return tl::unexpected(client.error());
        net::HttpRequest request;
        request.url = current.text;
        auto stream = client->open(request, stop);
        if (!stream)
            return tl::unexpected(failure("Download failed", stream.error().message));

        const int status = stream->status();
        if (status >= 300 && status <= 399) {
            // A Location holding control or non-ASCII bytes counts as missing and gets the same
            // message.
            const auto location = plain_header(stream->header("Location"));
            if (!location)
                return tl::unexpected(failure("Redirect without a Location header"));
            auto next = resolve_url_reference(current, *location);
            if (!next)
                return tl::unexpected(failure("Invalid redirect target", next.error().message()));
            // Replaced only after the reference was resolved against the old address, which a
            // relative Location needs. The next round starts again from the checks with a new
            // client.
            current = std::move(*next);
            continue;
        }
        if (status < 200 || status > 299)
            return tl::unexpected(failure("Download failed: HTTP " + stream->status_text()));
        // A reply that declares no length passes here; stream_body then enforces the limit on the
        // bytes that arrive.
        if (const auto length = stream->content_length(); length && *length > kMaxImportBytes)
            return tl::unexpected(failure("File exceeds the 50 MB import limit"));
        // The type is judged from the final address and its Content-Type; a header with unusual
        // bytes is treated as absent.
        auto extension = detect_import_extension(current, plain_header(stream->header("Content-Type")));
        if (!extension)
            return tl::unexpected(failure("This file type can't be imported"));
        return AcceptedReply{std::move(*stream), std::move(current), std::move(*extension)};
    }
}

// Streams the body into `file`, counting it against the limit.
FetchResult<void> stream_body(net::HttpStream& stream, int fd)
{
    std::uint64_t total = 0;
    while (true) {
        // The wait is one second per read. An Idle piece means only that nothing came in that
        // time, so the loop reads again; a failed read is what ends a stalled transfer.
        auto piece = stream.read(std::chrono::milliseconds(1000));
        if (!piece)
            return tl::unexpected(failure("Download interrupted", piece.error().message));
        if (piece->kind == net::BodyPiece::Kind::Idle)
            continue;
        if (piece->kind == net::BodyPiece::Kind::End)
            return {};
        total += piece->bytes.size();
        // Checked before the write, so the file never grows past the limit: a body of exactly
        // 52,428,800 bytes is kept, one byte more is refused.
        if (total > kMaxImportBytes) {
            stream.stop();
            return tl::unexpected(failure("File exceeds the 50 MB import limit"));
        }
        if (auto written = write_all(fd, piece->bytes); !written)
            return tl::unexpected(failure("Could not write import file", written.error().message()));
    }
}

void remove_folder(const std::filesystem::path& folder)
{
    // A failure to clean up is dropped so that the caller still reports the error that ended the
    // download.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

} // namespace

Result<std::vector<IpAddress>> resolve_with_system(const std::string& host, std::uint16_t port)
{
    addrinfo hints{};
    // Asks for IPv4 and IPv6 together, so the address check sees both families. The stream type
    // keeps getaddrinfo from listing each address once per socket type.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    // For EAI_SYSTEM the real reason is in errno; the other codes have their own text.
    if (const int code = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); code != 0)
        return fail(code == EAI_SYSTEM ? os_error_text(errno) : std::string(::gai_strerror(code)));
    std::vector<IpAddress> addresses;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        IpAddress address;
        if (entry->ai_family == AF_INET) {
            const auto* v4 = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
            std::memcpy(address.bytes.data(), &v4->sin_addr, 4);
        } else if (entry->ai_family == AF_INET6) {
            const auto* v6 = reinterpret_cast<const sockaddr_in6*>(entry->ai_addr);
            address.is_v6 = true;
            std::memcpy(address.bytes.data(), &v6->sin6_addr, 16);
        } else {
            continue;
        }
        if (std::find(addresses.begin(), addresses.end(), address) == addresses.end())
            addresses.push_back(address);
    }
    ::freeaddrinfo(found);
    return addresses;
}

std::filesystem::path deeplink_import_temp_root()
{
    std::error_code error;
    std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    if (error)
        temp = "/tmp";
    // The user id in the name gives each user a separate root where the temporary folder is
    // shared.
    return temp / ("ostrel-deeplink-imports-" + std::to_string(::geteuid()));
}

FetchPolicy system_fetch_policy()
{
    FetchPolicy policy;
    policy.resolve = resolve_with_system;
    policy.is_blocked = [](const std::string&, const IpAddress& address) { return is_blocked_import_address(address); };
    policy.temp_root = deeplink_import_temp_root();
    return policy;
}

FetchResult<std::filesystem::path> fetch_deeplink_import(std::string_view url, const FetchPolicy& policy,
                                                         std::stop_token stop)
{
    auto parsed = parse_https_url(url);
    if (!parsed)
        return tl::unexpected(failure("Invalid import URL", parsed.error().message()));
    auto reply = request_document(std::move(*parsed), policy, stop);
    if (!reply)
        return tl::unexpected(reply.error());

    const std::filesystem::path folder = policy.temp_root / random_folder_name();
    // Must come before create_directories, which would otherwise make a missing root itself, with
    // default permissions and without the ownership check.
    if (auto root = ensure_private_root(policy.temp_root); !root)
        return tl::unexpected(failure("Could not create import temp directory", root.error().message()));
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return tl::unexpected(failure("Could not create import temp directory", os_error_text(error)));

    const std::filesystem::path file = folder / import_temp_file_name(reply->url, reply->extension);
    // The lambda gathers each failure of opening, streaming and syncing into one result, and its
    // descriptor is closed before the folder is removed below.
    auto written = [&]() -> FetchResult<void> {
        // O_NOFOLLOW makes the open fail if the last part of the path is a link, and 0600 keeps
        // the file to this user.
        UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.get() < 0)
            return tl::unexpected(failure("Could not create import file", os_error_text(errno)));
        if (auto streamed = stream_body(reply->stream, fd.get()); !streamed)
            return streamed;
        // Some write errors surface only when the data reaches the disk; syncing turns them into a
        // failed download instead of a path to a damaged file.
        if (::fsync(fd.get()) != 0)
            return tl::unexpected(failure("Could not write import file", os_error_text(errno)));
        return {};
    }();
    if (!written) {
        remove_folder(folder);
        return tl::unexpected(written.error());
    }
    return file;
}

void wipe_deeplink_import_temp_dir(const std::filesystem::path& root)
{
    std::error_code error;
    // Looks at the entry itself, so a link whose target is gone still counts as existing and is
    // removed. A missing root returns without a warning.
    const auto status = std::filesystem::symlink_status(root, error);
    if (error || !std::filesystem::exists(status))
        return;
    // remove_all does not follow a link: a link planted under the name goes, not what it names.
    std::filesystem::remove_all(root, error);
    if (error)
        log::get(std::string(kImportFetchLogTarget))->warn("Failed to wipe deeplink import temp dir: {}", os_error_text(error));
}

void wipe_deeplink_import_temp_dir() { wipe_deeplink_import_temp_dir(deeplink_import_temp_root()); }

} // namespace ostrel::deeplink
