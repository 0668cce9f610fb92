#pragma once

// The download of an approved deep-link import: the document at an https address, fetched with
// strict checks into a fresh folder under the user's temporary folder.
//
// Per hop (the first request and each redirect, at most kMaxImportRedirects of them, followed by
// hand): the address is checked (https, a host, no blocked address literal); the name is resolved
// and every address checked before any connection; a new client is built with the connection
// pinned to exactly those addresses, never through a proxy, with the product's user agent, a
// connect limit of 10 s and a request limit of 60 s; one GET is sent. A 3xx needs a Location and
// goes round again; another status outside 2xx fails; a 2xx needs a declared length within
// kMaxImportBytes and a document type the import road knows.
//
// Lifecycle of the download's folder: it is made only after a reply was accepted; the body
// streams into one file in it, counted against kMaxImportBytes; every failure after the folder
// exists removes it. A successful download stays until the start-up wipe of the next run.
// Nothing is recorded or logged.
//
// The temporary root is the user's own: `ostrel-deeplink-imports-<uid>` in the system's
// temporary folder, 0700, refused when another user owns it or it is not a real folder.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "deeplink/blocked_address.hpp"
#include "util/result.hpp"

namespace ostrel::deeplink {

inline constexpr std::uint64_t kMaxImportBytes = 52'428'800; // "50 MB" in the messages
inline constexpr int kMaxImportRedirects = 5;
inline constexpr std::string_view kImportFetchLogTarget = "ostrel_lib::deeplink::import_fetch";

// A failed download: `message` is the sentence the page shows, `cause` the underlying error
// (empty when there is none), kept apart from it for the log.
struct FetchFailure {
    std::string message;
    std::string cause;
};

template <class T>
using FetchResult = tl::expected<T, FetchFailure>;

// How the download meets the network. The program uses `system_fetch_policy()`; tests replace
// the resolver and the address rule to reach a loopback fake.
struct FetchPolicy {
    // The addresses of (host, port), or the resolver's sentence. Runs on the calling thread.
    std::function<Result<std::vector<IpAddress>>(const std::string& host, std::uint16_t port)> resolve;
    // Whether a resolved address of `host` must not be reached.
    std::function<bool(const std::string& host, const IpAddress& address)> is_blocked;
    // A PEM file of further trusted roots (a test CA); empty: the system's roots alone.
    std::string extra_ca_file;
    // The folder the downloads go into.
    std::filesystem::path temp_root;
    std::chrono::milliseconds connect_timeout{10'000};
    std::chrono::milliseconds request_timeout{60'000};
};

// The system resolver, is_blocked_import_address, deeplink_import_temp_root().
FetchPolicy system_fetch_policy();

// The addresses of (host, port) through the system resolver (getaddrinfo), duplicates removed.
Result<std::vector<IpAddress>> resolve_with_system(const std::string& host, std::uint16_t port);

// `<temporary folder>/ostrel-deeplink-imports-<uid>`.
std::filesystem::path deeplink_import_temp_root();

// Downloads `url` and gives the path of the file. Blocks: run it on the blocking pool. The stop
// token ends the transfer at once (a "Download interrupted" or "Download failed", folder removed).
// The messages, exactly:
//   "Invalid import URL", "Import URLs must use https (a redirect left https)",
//   "Import URL has no host", "Import blocked: the URL points to a private or local address",
//   "Could not resolve host <host>", "Import blocked: <host> resolves to a private or local address",
//   "Building download client", "Download failed", "Redirect without a Location header",
//   "Invalid redirect target", "Too many redirects", "Download failed: HTTP <code> <phrase>",
//   "File exceeds the 50 MB import limit", "This file type can't be imported",
//   "Could not create import temp directory", "Could not create import file",
//   "Download interrupted", "Could not write import file".
FetchResult<std::filesystem::path> fetch_deeplink_import(std::string_view url, const FetchPolicy& policy,
                                                         std::stop_token stop = {});

// Removes `root` with everything in it, when it exists; a failure is only logged. Start-up calls
// it once with deeplink_import_temp_root(), before the page can confirm any import.
void wipe_deeplink_import_temp_dir(const std::filesystem::path& root);
void wipe_deeplink_import_temp_dir();

} // namespace ostrel::deeplink
