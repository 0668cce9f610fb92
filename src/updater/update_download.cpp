/*
 * Fetches one package and lets it take its final name only after its signature is verified. The
 * key, the signature's form and the address are checked before the disk or the network is touched;
 * then the body streams into a ".part" file, is synced, verified and renamed. A guard object owns
 * the ".part" name throughout, so an early return on any failure after it is made also cleans up.
 * Listener callbacks run on the calling thread, between the reads.
 */
#include "updater/update_download.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>

#include "net/http_client.hpp"
#include "net/product_user_agent.hpp"
#include "updater/minisign.hpp"
#include "util/fd_write.hpp"
#include "util/log.hpp"
#include "util/os_error.hpp"
#include "util/unique_fd.hpp"

namespace ostrel::updater {

namespace {

// Far above any package of this program; a feed sending more is not sending the program.
constexpr std::uint64_t kMaxPackageBytes = std::uint64_t{2} << 30;
constexpr auto kStallTimeout = std::chrono::seconds(60);

// Removes the partial download unless it was kept.
class PartialFile {
public:
    // Only records the path; the file itself is created later by open(), and removing a path that
    // does not exist is no error.
    explicit PartialFile(std::filesystem::path path) : m_path(std::move(path)) {}
    ~PartialFile()
    {
        // The error_code overload keeps the removal from throwing inside a destructor; a file that
        // cannot be removed is left behind.
        if (!m_kept) {
            std::error_code ignored;
            std::filesystem::remove(m_path, ignored);
        }
    }
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    void keep() { m_kept = true; }

private:
    std::filesystem::path m_path;
    bool m_kept = false;
};

// A failed transfer in words that say it was the network: the page tells the user to check the
// connection then.
std::string network_failure(const net::HttpFailure& failure)
{
    switch (failure.kind) {
    case net::HttpFailureKind::Connect:
        return str_cat("no network connection to the update server (", failure.message, ")");
    case net::HttpFailureKind::TimedOut:
        return str_cat("the network timeout passed (", failure.message, ")");
    case net::HttpFailureKind::Transfer:
        return str_cat("the connection failed (", failure.message, ")");
    default:
        return failure.message;
    }
}

// A disk that filled up says so in the words the page maps to its disk-space message.
Error write_failure(int error_number)
{
    return Error::make("The update could not be stored in the staging folder: ", os_error_text(error_number));
}

// Copies the stream to `fd` until its End piece, holding the size limit twice: against the
// declared length before any read, and against the running count, since a feed may declare no
// length.
Result<void> receive_body(net::HttpStream& stream, int fd, const DownloadListener& listener)
{
    const auto declared = stream.content_length();
    if (declared && *declared > kMaxPackageBytes)
        return fail("The update package is larger than 2 GiB; the feed is not sending this program.");
    // An empty std::function throws when called, so each callback is tested first; a listener may
    // set just the ones it wants.
    if (listener.started)
        listener.started(declared);
    std::uint64_t received = 0;
    for (;;) {
        auto piece = stream.read(std::chrono::seconds(1));
        if (!piece)
            return fail("The update download failed after ", received, " bytes: ", network_failure(piece.error()), ".");
        // An idle piece brings no bytes, so the loop simply reads again.
        if (piece->kind == net::BodyPiece::Kind::Idle)
            continue;
        if (piece->kind == net::BodyPiece::Kind::End)
            break;
        // Counted before the write, so the piece that crosses the limit never reaches the disk.
        // Exactly 2,147,483,648 bytes still pass.
        received += piece->bytes.size();
        if (received > kMaxPackageBytes)
            return fail("The update package is larger than 2 GiB; the feed is not sending this program.");
        if (auto written = write_all(fd, piece->bytes); !written)
            return fail("The update could not be stored in the staging folder: ", written.error().message());
        if (listener.progress)
            listener.progress(piece->bytes.size());
    }
    // Catches a body that ended early but cleanly. Without a declared length there is nothing to
    // compare, and a cut body is left for the signature check to refuse.
    if (declared && received != *declared)
        return fail("The update download failed: the connection ended after ", received, " of ", *declared, " bytes.");
    return ok();
}

// A download that a crash or a power cut ended leaves its ".part" file: never verified, it goes.
void remove_abandoned_downloads(const std::filesystem::path& staging_folder)
{
    // With the error_code constructor a folder that cannot be opened yields an empty range, so
    // nothing is removed and the download goes on. "update-1.6.1.zip.part" matches the test below;
    // "update-1.6.1.zip" does not and stays.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(staging_folder, error)) {
        const auto name = entry.path().filename().string();
        if (name.starts_with("update-") && name.ends_with(".part"))
            std::filesystem::remove(entry.path(), error);
    }
}

} // namespace

Result<std::filesystem::path> download_update(const UpdaterConfig& config, const UpdateOffer& offer,
                                              const DownloadListener& listener, std::stop_token stop)
{
    if (config.public_key.empty())
        return fail("Update signature cannot be checked: this build has no public key for updates, so no package is "
                    "accepted.");
    const auto key = OSTREL_TRY(parse_minisign_key(config.public_key));
    const auto signature = OSTREL_TRY(parse_minisign_signature(offer.signature));
    // The address comes from the manifest, not the configuration, so it must pass the same rule as
    // the endpoints.
    if (!update_url_allowed(offer.url, config))
        return fail("The update package's address is not an https address: ", offer.url);

    std::error_code error;
    std::filesystem::create_directories(config.staging_folder, error);
    if (error)
        return fail("The update's staging folder ", config.staging_folder.string(), " could not be made: ",
                    os_error_text(error));
    // Must come before the new ".part" file is opened, whose name matches the same pattern.
    remove_abandoned_downloads(config.staging_folder);
    const auto final_path = config.staging_folder / str_cat("update-", offer.version, ".zip");
    PartialFile partial(config.staging_folder / str_cat("update-", offer.version, ".zip.part"));
    // An earlier package of the same version is dropped and fetched anew; a missing one is no
    // error.
    std::filesystem::remove(final_path, error);
    {
        // Mode 0600 keeps the file to this user, and O_TRUNC clears any leftover of the same name.
        // The enclosing block closes the descriptor before the file is verified and renamed.
        UniqueFd fd(::open(partial.path().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (fd.get() < 0)
            return fail(write_failure(errno));

        net::HttpClientOptions options;
        // A large package on a slow line may rightly take long: 2 GiB at 1 MiB/s needs 2048 s,
        // about 34 minutes. The stall and connect timeouts bound the waiting instead.
        options.no_total_timeout = true;
        options.stall_timeout = kStallTimeout;
        options.connect_timeout = std::chrono::seconds(30);
        options.redirects.max_follows = 5;
        options.https_only = !config.allow_loopback_http;
        auto client = OSTREL_TRY(net::HttpClient::create(options));
        net::HttpRequest request;
        request.url = offer.url;
        request.headers = {{"Accept", "application/octet-stream"}, {"User-Agent", std::string(net::kProductUserAgent)}};
        auto stream = client.open(request, stop);
        if (!stream)
            return fail("The update download failed: ", network_failure(stream.error()), ".");
        if (stream->status() != 200)
            return fail("The update download failed: ", offer.url, " answered ", stream->status_text(), ".");
        OSTREL_TRY_VOID(receive_body(*stream, fd.get(), listener));
        // Flushes the contents before the rename, so that a power cut does not leave the final
        // name on a file whose data never reached the disk.
        if (::fsync(fd.get()) != 0)
            return fail(write_failure(errno));
    }
    // Tells that the transfer ended, not that the package was accepted: verification comes next
    // and may still fail.
    if (listener.finished)
        listener.finished();

    OSTREL_TRY_VOID(verify_minisign_file(partial.path(), key, signature));
    // Both names lie in the same folder, so the rename is one atomic step and a reader never sees
    // a half-written package under the final name.
    std::filesystem::rename(partial.path(), final_path, error);
    if (error)
        return fail(write_failure(error.value()));
    partial.keep();
    log::get("ostrel_lib::updater")->info("[updater] version {} downloaded and verified", offer.version);
    return final_path;
}

} // namespace ostrel::updater
