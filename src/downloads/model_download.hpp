#pragma once

// One model file streamed from the hub into its part file beside its final place: a part file
// left by an earlier attempt is resumed (its bytes hashed again first), the SHA-256 is computed
// while the bytes stream, progress goes to the page, a cancel request stops it between chunks or
// at a 2-second idle tick, and a file whose checksum does not match is moved aside as
// `<quant>.gguf.quarantine`. On success the part file holds the whole verified file, flushed to
// stable storage and closed; the caller renames it into place.

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>

#include "hub/hub_site.hpp"
#include "net/http_client.hpp"
#include "util/result.hpp"

namespace ostrel {
class App;
}

namespace ostrel::downloads {

inline constexpr std::string_view kDownloadCancelled = "download cancelled";

struct DownloadTarget {
    std::string url;                  // the hub's download address of the file
    std::filesystem::path part_path;  // <quant>.gguf.part
    std::string model_id;             // the key of progress events and cancel requests
    std::string quant;
};

// Emits "resuming", "downloading", "verifying" and, for a cancel taken after the resume seed,
// "cancelled". Failures: "download cancelled" (a cancel request, or `stop`), "starting download",
// "the download of <model id> (<quant>) failed: <what the hub answered>" (hub_refusal.hpp),
// "reading download body", "writing download chunk",
// "SHA256 mismatch: expected <x>, got <y> (file quarantined)", or the file system's error for the
// part file. Every failure but the mismatch keeps the bytes written so far.
//
// A part file that already holds the whole file (the hub answers 416 to its range) is checked as it
// is and passes when its checksum matches; a reply to a range that starts elsewhere than the part
// file's end, or a whole part file that does not match, is downloaded again from the start, once.
Result<void> download_gguf(const std::optional<std::string>& token, const DownloadTarget& target,
                           const std::string& expected_sha256, App& app, const net::HttpClient& client,
                           std::stop_token stop = {});

// The checksum from the repository's tree listing, then the download. Yields the checksum.
// A file listed without one fails with "no LFS SHA256 for '<file>' in '<repo>' — refusing to
// install without a checksum"; a cancel pending after the listing emits "cancelled" and fails with
// "download cancelled".
Result<std::string> resolve_and_download(const net::HttpClient& client, const hub::HubSite& site, const std::string& repo,
                                         const std::string& revision, const std::string& file,
                                         const std::optional<std::string>& token, App& app, const DownloadTarget& target,
                                         std::stop_token stop = {});

} // namespace ostrel::downloads
