#pragma once

// The install routine behind the download commands: one quantisation of one model from a hub
// repository into `<models>/<model id>/<quant>.gguf` with its metadata sidecar. An installed file
// whose length matches its sidecar is answered without a request. Otherwise the file is
// downloaded (resumed, verified) while a cancel request can wake the attempt at once; the verified
// file is renamed into place and the sidecar written. The page follows it through
// "models:download-progress" and ends it as "done", "error" or "cancelled".
//
// Only one attempt per (model id, quant) runs at a time: a second one is refused before it touches
// anything, so it can neither write into the first one's part file nor mark its row failed.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "hub/hub_site.hpp"
#include "models/model_metadata.hpp"
#include "util/result.hpp"

namespace ostrel {
class App;
}

namespace ostrel::downloads {

// Where an install's description comes from.
enum class InstallOrigin : std::uint8_t {
    Catalogue, // the curated catalogue tells everything about the model
    // Any file of a hub repository: the record's `param_billions` is computed from the installed
    // file's size, and an installed pair whose sidecar names another source file (two hub files
    // can map to one pair) is refused, never answered as this file nor written over.
    HubFile,
};

struct InstallEntry {
    InstallOrigin origin = InstallOrigin::Catalogue;
    std::string repo;     // owner/name on the hub
    std::string revision;
    std::string file;     // the file's path in the repository
    // The record to write: its `id` and `quant` name the files; `size_bytes`, `sha256`,
    // `source_url`, `downloaded_at` and, for chat models, `kv_bytes_per_token` are set here.
    models::ModelMetadata record;
};

// When an attempt of the pair is running: asks it to stop and waits, at most `limit`, until it has
// ended (its part file closed). False when it was still running at the limit.
bool cancel_running_download(std::string_view model_id, std::string_view quant, std::chrono::milliseconds limit);

// The models folder of the app, failing with "resolving app data dir" alone.
Result<std::filesystem::path> resolve_models_folder(App& app);

// "<id> (<quant>) is already downloading — wait for it to finish or cancel it".
std::string already_downloading_text(std::string_view model_id, std::string_view quant);

// The record of the installed file, or the failure whose message the page sees.
Result<models::ModelMetadata> install_model_file(App& app, const hub::HubSite& site, const std::filesystem::path& models_dir,
                                                 const InstallEntry& entry, const std::optional<std::string>& token);

} // namespace ostrel::downloads
