#pragma once

// Downloading an offered update into the staging folder and verifying it. The bytes stream to a
// ".part" file while the listener hears the start (with the length when the feed sends one), each
// piece and the end; the file gets its final name only once its minisign signature holds under the
// configured key. Whatever fails on the way (no key, a refused address, the connection, a short
// body, the signature) removes the partial file: nothing unverified stays on disk. Blocks its
// thread: run it off the window's thread.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>

#include "updater/update_manifest.hpp"
#include "updater/updater_config.hpp"
#include "util/result.hpp"

namespace ostrel::updater {

struct DownloadListener {
    std::function<void(std::optional<std::uint64_t> content_length)> started;
    std::function<void(std::size_t chunk_length)> progress;
    std::function<void()> finished;
};

// The verified package's path in the staging folder.
Result<std::filesystem::path> download_update(const UpdaterConfig& config, const UpdateOffer& offer,
                                              const DownloadListener& listener, std::stop_token stop = {});

} // namespace ostrel::updater
