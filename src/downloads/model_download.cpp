/*
 * Fetches one file into its part file and accepts it only when its SHA-256 equals the checksum the
 * hub's tree gives. resolve_and_download gets that checksum first, then download_gguf makes one
 * attempt that may resume and, if the part file cannot be continued, a second from byte 0. An
 * attempt hashes the kept bytes, asks for the rest and feeds each written piece to the same hash,
 * so the digest covers the whole file. Cancels arrive in two ways, by the stop token and by the
 * cancel registry, and both end with the same message. Renaming the verified part file into place
 * is left to the caller.
 */
#include "downloads/model_download.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <limits>

#include "downloads/sha256_stream.hpp"
#include "hub/download_cancel_registry.hpp"
#include "hub/download_progress.hpp"
#include "hub/hf_token.hpp"
#include "hub/hub_refusal.hpp"
#include "hub/repo_tree.hpp"
#include "util/log.hpp"
#include "util/str_cat.hpp"

namespace ostrel::downloads {
namespace {

// Passed to each body read, so that a stalled transfer still comes back as an idle piece and the
// loop can look for a cancel.
constexpr std::chrono::milliseconds kIdleTick{2000};
constexpr std::size_t kSeedSlice = 1u << 20;
// Progress step when the hub gives no length: 70 MiB received is bucket 2, and the next event
// comes at 96 MiB.
constexpr std::uint64_t kUnknownLengthStep = std::uint64_t{32} << 20;

auto logger() { return log::get("ostrel_lib::engine::downloader"); }

// The part file, closed on every way out.
class PartFile {
public:
    PartFile() = default;
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;
    ~PartFile() { close(); }

    // Meant for an object that holds no descriptor, since one already held is not closed here. The
    // mode counts only when the flags create the file.
    Result<void> open(const std::filesystem::path& path, int flags)
    {
        m_fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
        if (m_fd < 0)
            return fail("opening ", path.string(), ": ", std::strerror(errno));
        return ok();
    }
    Result<void> write_all(std::string_view bytes)
    {
        // One write may take only part of the bytes, so the rest is offered again. An interrupted
        // call is repeated, and a write of 0 bytes is reported as EIO instead of looping for ever.
        while (!bytes.empty()) {
            const auto written = ::write(m_fd, bytes.data(), bytes.size());
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return fail(std::strerror(written < 0 ? errno : EIO));
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
        return ok();
    }
    Result<void> sync()
    {
        if (::fsync(m_fd) != 0)
            return fail(std::strerror(errno));
        return ok();
    }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // Reset so that the destructor does nothing after an explicit close; the descriptor number
        // could belong to another file by then.
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

// Holds references only, so it must not outlive the app or the target it was built from.
struct Progress {
    App& app;
    const DownloadTarget& target;

    void emit(std::string_view status, std::uint64_t downloaded, std::uint64_t total) const
    {
        hub::emit_download_progress(app, {target.model_id, target.quant, downloaded, total, std::string(status), std::nullopt});
    }
};

// A missing or unreadable part file counts as 0 bytes, which makes the attempt start afresh.
std::uint64_t part_length(const std::filesystem::path& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

// The first `length` bytes of the part file (or up to its end), in 1 MiB slices.
Result<Sha256Stream> seed_hash(const std::filesystem::path& path, std::uint64_t length)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail("opening ", path.string(), ": ", std::strerror(errno));
    Sha256Stream hash;
    std::string buffer(kSeedSlice, '\0');
    std::uint64_t left = length;
    while (left > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, kSeedSlice));
        const auto got = ::read(fd, buffer.data(), want);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // Saved first, because the close may overwrite errno before the message is built.
            const int saved = errno;
            ::close(fd);
            return fail("reading ", path.string(), ": ", std::strerror(saved));
        }
        // The file ended before `length`; the hash then covers what was there.
        if (got == 0)
            break;
        hash.update(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
        left -= static_cast<std::uint64_t>(got);
    }
    ::close(fd);
    return hash;
}

// Hex digits compare without regard to ASCII case, so "AB12" matches "ab12"; a different length
// never matches.
bool digests_match(std::string_view expected, std::string_view digest)
{
    if (expected.size() != digest.size())
        return false;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(expected[i]) != lower(digest[i]))
            return false;
    }
    return true;
}

// The first byte of a "bytes <first>-<last>/<length>" Content-Range; none when it does not read.
std::optional<std::uint64_t> content_range_start(std::optional<std::string_view> header)
{
    if (!header || !header->starts_with("bytes "))
        return std::nullopt;
    std::string_view rest = header->substr(6);
    std::uint64_t first = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), first);
    if (error != std::errc() || end == rest.data() || end == rest.data() + rest.size() || *end != '-')
        return std::nullopt;
    return first;
}

Unexpected mismatch(const DownloadTarget& target, const std::string& expected, const std::string& digest)
{
    std::filesystem::path quarantine = target.part_path;
    // Only the last extension changes: "Q4_0.gguf.part" becomes "Q4_0.gguf.quarantine", the same
    // name quant_files builds. With the bad bytes moved away, the next attempt does not resume
    // from them.
    quarantine.replace_extension(".quarantine");
    std::error_code ignored;
    std::filesystem::rename(target.part_path, quarantine, ignored);
    return fail("SHA256 mismatch: expected ", expected, ", got ", digest, " (file quarantined)");
}

Unexpected cancelled() { return fail(std::string(kDownloadCancelled)); }

enum class AttemptEnd { Verified, StartOver };

// One request. StartOver: the part file cannot be continued and the file is fetched again from 0.
Result<AttemptEnd> attempt(const std::optional<std::string>& token, const DownloadTarget& target, const std::string& expected,
                           const Progress& progress, const net::HttpClient& client, std::stop_token stop, bool may_resume)
{
    // 0 stands for a fresh start: no Range header is sent and the part file is truncated once the
    // hub answers with success.
    const std::uint64_t existing = may_resume ? part_length(target.part_path) : 0;
    std::optional<Sha256Stream> seeded;
    if (existing > 0) {
        progress.emit("resuming", existing, existing);
        seeded = OSTREL_TRY(seed_hash(target.part_path, existing));
        // Hashing a large part file takes time, so a cancel made meanwhile is honoured before a
        // request goes out.
        if (hub::take_download_cancel(target.model_id, target.quant)) {
            progress.emit("cancelled", 0, 0);
            return cancelled();
        }
    }

    net::HttpRequest request{"GET", target.url, {}, {}};
    // With 400 bytes kept this asks for "bytes=400-", everything from the 401st byte on.
    if (existing > 0)
        request.headers.push_back({"Range", str_cat("bytes=", existing, "-"), false});
    if (auto header = OSTREL_TRY(hub::bearer_header(token)))
        request.headers.push_back(std::move(*header));

    auto reply = client.open(request, stop);
    if (!reply) {
        // A stop also shows up as a failed open. It is told apart here so that the caller reports
        // a cancel, not an error.
        if (stop.stop_requested())
            return cancelled();
        logger()->warn("[downloader] starting download: {}", reply.error().message);
        return fail("starting download");
    }
    const int status = reply->status();
    // 416 says that the range starts at or past the end of the file, so there is nothing left to
    // fetch and the kept bytes alone decide.
    if (status == 416 && seeded) {
        // The part file may already be the whole file (an attempt that ended before its rename).
        reply->stop();
        progress.emit("verifying", existing, existing);
        if (digests_match(expected, seeded->hex_digest()))
            return AttemptEnd::Verified;
        logger()->warn("[downloader] {} ({}): the kept part file does not match — downloading again", target.model_id,
                       target.quant);
        return AttemptEnd::StartOver;
    }
    // The part file has not been opened for writing yet, so a refusal leaves the kept bytes for a
    // later resume.
    if (status < 200 || status > 299)
        return fail(hub::hub_refusal_text(net::url_host(target.url).value_or(""), str_cat("the download of ", target.model_id, " (", target.quant, ")"),
                                          hub::read_hub_answer(*reply)));

    std::uint64_t total = 0;
    std::uint64_t downloaded = 0;
    Sha256Stream hash;
    PartFile file;
    const auto length = reply->content_length();
    if (status == 206 && seeded) {
        // Bytes from any other offset would be appended in the wrong place. A missing or
        // unreadable header compares unequal as well and also starts over.
        if (content_range_start(reply->header("Content-Range")) != existing) {
            reply->stop();
            logger()->warn("[downloader] {} ({}): the hub answered another range — downloading again", target.model_id,
                           target.quant);
            return AttemptEnd::StartOver;
        }
        // The length of a 206 answer counts only the remaining bytes: 600 announced with 400 kept
        // makes a total of 1000. 0 means unknown.
        total = length ? *length + existing : 0;
        downloaded = existing;
        hash = std::move(*seeded);
        OSTREL_TRY_VOID(file.open(target.part_path, O_WRONLY | O_APPEND));
    } else {
        // The whole file is coming, for instance because the hub ignored the Range header. The
        // kept bytes are truncated and the empty hash is used instead of the seeded one.
        total = length.value_or(0);
        OSTREL_TRY_VOID(file.open(target.part_path, O_WRONLY | O_CREAT | O_TRUNC));
    }

    // No percentage has this value, so the first piece emits even at 0 percent.
    std::uint32_t last_percent = std::numeric_limits<std::uint32_t>::max();
    std::uint64_t last_bucket = 0;
    progress.emit("downloading", downloaded, total);
    for (;;) {
        auto piece = reply->read(kIdleTick);
        if (!piece) {
            if (stop.stop_requested())
                return cancelled();
            logger()->warn("[downloader] reading download body: {}", piece.error().message);
            return fail("reading download body");
        }
        if (piece->kind == net::BodyPiece::Kind::End)
            break;
        // Tested before the idle check, so a cancel works while no bytes arrive. The piece in hand
        // is dropped, and what was already written stays for a resume.
        if (stop.stop_requested() || hub::take_download_cancel(target.model_id, target.quant))
            return cancelled();
        if (piece->kind == net::BodyPiece::Kind::Idle)
            continue;
        if (auto written = file.write_all(piece->bytes); !written) {
            logger()->warn("[downloader] writing download chunk: {}", written.error().message());
            return fail("writing download chunk");
        }
        // Hashed only after the write succeeded, and in the same order, so the hash describes
        // exactly what is in the part file.
        hash.update(piece->bytes);
        downloaded += piece->bytes.size();
        if (total > 0) {
            // Capped at the total: 250 bytes received of an announced 200 still give 100. An event
            // goes out only when the whole percentage changes, not for every piece.
            const auto percent = static_cast<std::uint32_t>(std::min(downloaded, total) * 100 / total);
            if (percent != last_percent) {
                last_percent = percent;
                progress.emit("downloading", downloaded, total);
            }
        } else if (const auto bucket = downloaded / kUnknownLengthStep; bucket != last_bucket) {
            last_bucket = bucket;
            progress.emit("downloading", downloaded, total);
        }
    }

    progress.emit("verifying", downloaded, total);
    // Flushed before it can be renamed into place: after a power cut the installed file must not
    // be shorter than its recorded size.
    if (auto synced = file.sync(); !synced) {
        logger()->warn("[downloader] writing download chunk: {}", synced.error().message());
        return fail("writing download chunk");
    }
    file.close();
    const std::string digest = hash.hex_digest();
    if (!digests_match(expected, digest))
        return mismatch(target, expected, digest);
    return AttemptEnd::Verified;
}

} // namespace

// StartOver is no error but a request for the second attempt, which passes false for `may_resume`
// and so ignores the kept bytes. A real failure of either attempt returns at once, without a
// further try.
Result<void> download_gguf(const std::optional<std::string>& token, const DownloadTarget& target,
                           const std::string& expected_sha256, App& app, const net::HttpClient& client, std::stop_token stop)
{
    const Progress progress{app, target};
    const auto end = OSTREL_TRY(attempt(token, target, expected_sha256, progress, client, stop, true));
    if (end == AttemptEnd::Verified)
        return ok();
    const auto again = OSTREL_TRY(attempt(token, target, expected_sha256, progress, client, stop, false));
    if (again == AttemptEnd::Verified)
        return ok();
    return fail("download failed: the hub did not send the file from its start");
}

Result<std::string> resolve_and_download(const net::HttpClient& client, const hub::HubSite& site, const std::string& repo,
                                         const std::string& revision, const std::string& file,
                                         const std::optional<std::string>& token, App& app, const DownloadTarget& target,
                                         std::stop_token stop)
{
    // The checksum comes before any byte of the file, so a file without one is refused and an
    // existing part file is left untouched.
    auto checksum = OSTREL_TRY(hub::fetch_repo_tree(client, site, repo, revision, file, token, stop));
    if (!checksum)
        return fail("no LFS SHA256 for '", file, "' in '", repo, "' \u2014 refusing to install without a checksum");
    if (hub::take_download_cancel(target.model_id, target.quant)) {
        Progress{app, target}.emit("cancelled", 0, 0);
        return cancelled();
    }
    OSTREL_TRY_VOID(download_gguf(token, target, *checksum, app, client, stop));
    // Handed back so that the installer can record in the sidecar the same checksum the bytes were
    // verified against.
    return std::move(*checksum);
}

} // namespace ostrel::downloads
